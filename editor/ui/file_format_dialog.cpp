// The File Format dialog and its enabling and checking rules; see file_format_dialog.h.
#include "editor/ui/file_format_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "pm/dialog_placement.h"
#include "pm/help_window.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"

namespace qv {

FileFormatDialog::FileFormatDialog(const std::string& fileName, const RecordFormat& format, QWidget* parent)
    : QDialog(parent),
      format_(format),
      fixed_(new QRadioButton(QStringLiteral("Fixed Length"))),
      variable_(new QRadioButton(QStringLiteral("Variable Length"))),
      length_(new QLineEdit),
      absolute_(new QCheckBox(QStringLiteral("Absolute"))),
      header_(new QCheckBox(QStringLiteral("Length Header"))),
      carriageReturn_(new QCheckBox(QStringLiteral("CR (carriage return)"))),
      lineFeed_(new QCheckBox(QStringLiteral("LF (line feed)"))),
      headerSize_(new QSpinBox) {
    setWindowTitle(QStringLiteral("File Format:"));
    addHelpKey(this, QStringLiteral("qvedit.html#file-format"));
    auto* name = new QLineEdit(QString::fromStdString(fileName));
    name->setReadOnly(true);
    // The entry takes at most 31 characters; whether the number is usable is decided only at OK,
    // by fixedLengthFromEntry.
    length_->setMaxLength(31);
    // The spin button keeps its value within the header sizes the format allows, so accept can use
    // value() without further checks.
    headerSize_->setRange(MIN_HEADER_SIZE, MAX_HEADER_SIZE);

    auto* grid = new QGridLayout;
    grid->addWidget(fixed_, 0, 0);
    grid->addWidget(length_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("bytes")), 0, 2);
    grid->addWidget(absolute_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("(file size must be a multiple of length)")), 1, 1, 1, 2);
    grid->addWidget(variable_, 2, 0);
    grid->addWidget(header_, 3, 0);
    grid->addWidget(headerSize_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("bytes")), 3, 2);
    grid->addWidget(carriageReturn_, 4, 0);
    grid->addWidget(lineFeed_, 5, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(name);
    column->addWidget(new QLabel(QStringLiteral("Line/Record Type (delimiters or length)")));
    column->addLayout(grid);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FileFormatDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FileFormatDialog::reject);
    connect(fixed_, &QRadioButton::clicked, this, &FileFormatDialog::chooseFixed);
    connect(variable_, &QRadioButton::clicked, this, &FileFormatDialog::chooseVariable);
    connect(lineFeed_, &QCheckBox::clicked, this, &FileFormatDialog::lineFeedClicked);
    connect(header_, &QCheckBox::clicked, this, &FileFormatDialog::headerClicked);
    connect(carriageReturn_, &QCheckBox::clicked, this, &FileFormatDialog::carriageReturnClicked);

    // The entry and the spin button show the format's own numbers, so that OK without
    // changes keeps the format; new documents start at 80 bytes and 4-byte headers.
    length_->setText(QString::number(format.fixed ? format.recordLength : DEFAULT_FIXED_LENGTH));
    // The format's own number is shown only for a length-header format whose length lies in the
    // spin's range; anything else shows the default. For example, a Header format with
    // recordLength 2 shows 2, while a CR-LF format (recordLength 0) shows the default.
    headerSize_->setValue(isHeaderFormat(format) && format.recordLength >= MIN_HEADER_SIZE &&
                                  format.recordLength <= MAX_HEADER_SIZE
                              ? format.recordLength
                              : DEFAULT_HEADER_SIZE);
    // Both number controls start disabled; the variable branch below re-enables the header size
    // only for a header format.
    length_->setEnabled(false);
    headerSize_->setEnabled(false);
    // LF is checked for CR-LF and for LF alone, so CR-LF shows both boxes and Header shows only
    // its own. Absolute belongs to fixed records, so it is greyed here.
    if (!format.fixed) {
        variable_->setChecked(true);
        carriageReturn_->setChecked(format.delimiter == Delimiter::CrLf);
        lineFeed_->setChecked(format.delimiter != Delimiter::Header);
        header_->setChecked(format.delimiter == Delimiter::Header);
        headerSize_->setEnabled(format.delimiter == Delimiter::Header);
        absolute_->setEnabled(false);
    } else {
        // The delimiter boxes stay unchecked and disabled, so a fixed format offers no delimiter.
        fixed_->setChecked(true);
        absolute_->setChecked(format.absolute);
        header_->setEnabled(false);
        carriageReturn_->setEnabled(false);
        lineFeed_->setEnabled(false);
    }
}

// Only enabling changes here; the boxes keep their checks, so switching back to Variable shows the
// earlier choice.
void FileFormatDialog::chooseFixed() {
    length_->setEnabled(true);
    absolute_->setEnabled(true);
    headerSize_->setEnabled(false);
    header_->setEnabled(false);
    carriageReturn_->setEnabled(false);
    lineFeed_->setEnabled(false);
}

// The header size follows the header box, so it stays greyed for CR-LF or LF.
void FileFormatDialog::chooseVariable() {
    length_->setEnabled(false);
    absolute_->setEnabled(false);
    header_->setEnabled(true);
    carriageReturn_->setEnabled(true);
    lineFeed_->setEnabled(true);
    headerSize_->setEnabled(header_->isChecked());
}

// LF and a length header exclude each other. Unchecking LF can leave no delimiter, and
// keepOneDelimiter then checks LF again.
void FileFormatDialog::lineFeedClicked() {
    if (lineFeed_->isChecked()) {
        headerSize_->setEnabled(false);
        header_->setChecked(false);
    }
    keepOneDelimiter();
}

// Checking the header clears CR and LF. Unchecking it leaves nothing checked, so keepOneDelimiter
// falls back to LF.
void FileFormatDialog::headerClicked() {
    if (header_->isChecked()) {
        headerSize_->setEnabled(true);
        carriageReturn_->setChecked(false);
        lineFeed_->setChecked(false);
    } else {
        headerSize_->setEnabled(false);
    }
    keepOneDelimiter();
}

void FileFormatDialog::carriageReturnClicked() {
    // Unchecking CR changes nothing else; LF keeps its state, so LF alone remains.
    if (!carriageReturn_->isChecked()) return;
    headerSize_->setEnabled(false);
    header_->setChecked(false);
    lineFeed_->setChecked(true);  // CR alone is not a format
}

// Keeps at least one of the three boxes checked, with LF as the fallback.
void FileFormatDialog::keepOneDelimiter() {
    if (!header_->isChecked() && !carriageReturn_->isChecked() && !lineFeed_->isChecked()) lineFeed_->setChecked(true);
}

// A bad length keeps the dialog open and leaves format_ as it was. Fields not set below, such as
// the delimiter of a fixed format, keep their earlier values because chosen starts as a copy.
void FileFormatDialog::accept() {
    RecordFormat chosen = format_;
    if (fixed_->isChecked()) {
        // An empty answer means the entry's text was not a number in the allowed range.
        const std::optional<int32_t> length = fixedLengthFromEntry(length_->text().toStdString());
        if (!length) {
            showMessageBox(QStringLiteral("'Fixed Length' must be a \nnumber between 8 and 32760"),
                           QStringLiteral("Bad Length"), MB_OK | MB_ICONHAND | MB_MOVEABLE, this);
            return;
        }
        chosen.fixed = true;
        chosen.absolute = absolute_->isChecked();
        chosen.recordLength = *length;
    } else {
        chosen.fixed = false;
        // CR with or without LF is CR-LF: CR alone is not a format. With no box checked
        // (a fixed document turned variable) the document's own delimiter stays.
        if (header_->isChecked()) chosen.delimiter = Delimiter::Header;
        else if (carriageReturn_->isChecked()) chosen.delimiter = Delimiter::CrLf;
        else if (lineFeed_->isChecked()) chosen.delimiter = Delimiter::Lf;
        // Only a header format carries a length (the header size); CR-LF and LF formats store 0.
        chosen.recordLength = chosen.delimiter == Delimiter::Header ? headerSize_->value() : 0;
    }
    // format_ changes only here, just before the dialog closes as Accepted, so format() reflects
    // OK alone.
    format_ = chosen;
    QDialog::accept();
}

bool editRecordFormat(QWidget* parent, const std::string& fileName, RecordFormat& format) {
    FileFormatDialog dialog(fileName, format, parent);
    // adjustSize runs before placeCentered, so the centring uses the final size. The caller's
    // format is replaced only on OK; Cancel leaves it untouched.
    dialog.adjustSize();
    placeCentered(&dialog);
    if (dialog.exec() != QDialog::Accepted) return false;
    format = dialog.format();
    return true;
}

}  // namespace qv
