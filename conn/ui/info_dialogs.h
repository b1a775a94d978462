// qvconn's own information windows: the Connection Information box, the product
// information dialog (dialog 165) and the start-up error box; and the program's
// picture (its window icon, also shown in the product information).
#pragma once
#include <QDialog>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <string>

namespace qv {

inline constexpr int DLG_PRODUCT_INFORMATION = 165;
inline constexpr char STARTUP_ERROR_TITLE[] = "Error Messages For QVPANEL";
inline constexpr char INFORMATION_TITLE[] = "Connection Information";

// The window icon: a workstation with a link.
QIcon programIcon();

// "Connection Information": the kind of the connection and its name (pipe, peer host
// or partner LU), system-modal with an OK button.
void showConnectionInformation(uint16_t kind, const std::string& name, QWidget* owner);

// The product information dialog; any of its commands (its OK button) dismisses it.
class ProductInformationDialog : public QDialog {
public:
    explicit ProductInformationDialog(QWidget* owner);
};

// The box that reports a start-up failure before the main window exists: the error
// icon, an OK button, moveable, titled "Error Messages For QVPANEL".
void showStartupError(const QString& text);

}  // namespace qv
