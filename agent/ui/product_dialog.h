// The product information dialog (resource 1001): the agent's picture, its title, its
// version line and an OK button; any button closes it.
#pragma once

class QWidget;

namespace qv {

void runProductDialog(QWidget* parent);

}  // namespace qv
