// The editor's own mouse pointers, drawn in code: 422 over the prefix area in
// line-command mode, 423 over the indicator field, 424 over the line numbers otherwise
// and over the ruler.
#pragma once
#include <QCursor>

namespace qv {

enum class ProgramPointer { Prefix = 422, Indicator = 423, Numbers = 424 };

QCursor programPointer(ProgramPointer pointer);

}  // namespace qv
