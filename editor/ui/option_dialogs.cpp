// The Goto, Set Dimensions and Product Information dialogs and the font chooser; see
// option_dialogs.h.
#include "editor/ui/option_dialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// These are the button group ids that choice() maps back to GotoChoice. They only need to differ
// from one another and from the -1 that checkedId() gives when nothing is checked.
constexpr int LINE_NUMBER_ID = 786;
constexpr int TOP_OF_FILE_ID = 784;
constexpr int BOTTOM_OF_FILE_ID = 785;

// A read-only spin box that steps through a list of counts, right-aligned.
class CountBox : public QSpinBox {
public:
    // The counts are expected in ascending order, since the range runs from the first to the last.
    // An empty list takes `current` as its only count, so front() and back() stay valid. A
    // `current` not in the list shows the first count instead.
    CountBox(QWidget* parent, std::vector<int> counts, int current) : QSpinBox(parent), counts_(std::move(counts)) {
        if (counts_.empty()) counts_.push_back(current);
        setRange(counts_.front(), counts_.back());
        setAlignment(Qt::AlignRight);
        // Because the field is read-only, values change only through stepBy, so they stay on the
        // list.
        lineEdit()->setReadOnly(true);
        lineEdit()->setMaxLength(3);
        const auto found = std::find(counts_.begin(), counts_.end(), current);
        setValue(found != counts_.end() ? current : counts_.front());
    }
    // This steps through list positions rather than values, clamped at both ends. With counts {5,
    // 10, 15} and value 10, a step of +3 moves from index 1 to 4, clamped to 2, giving 15.
    void stepBy(int steps) override {
        auto at = std::find(counts_.begin(), counts_.end(), value());
        const long index = std::clamp<long>(long(at - counts_.begin()) + steps, 0, long(counts_.size()) - 1);
        setValue(counts_[size_t(index)]);
    }

protected:
    // The arrows are enabled only while the value is inside the first and last count.
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() > counts_.front()) enabled |= StepDownEnabled;
        if (value() < counts_.back()) enabled |= StepUpEnabled;
        return enabled;
    }

private:
    std::vector<int> counts_;
};

}  // namespace

// The dialog's right edge ends up half a title-bar height past the frame's right edge, and its top
// sits that far above the frame's top. For example, with a title bar of 20, frame x 100 and width
// 600, and a dialog 200 wide, the dialog moves to x = 100+600+10-200 = 510. adjustSize comes first
// so that the width used is final.
void placeNearFrame(QWidget& dialog, const QWidget& frame) {
    const int titleBar = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int a = titleBar / 2;
    const QRect outer = frame.frameGeometry();
    dialog.adjustSize();
    dialog.move(outer.x() + outer.width() + a - dialog.frameGeometry().width(), outer.y() - a);
    dialog.raise();
    dialog.activateWindow();
}

// With no primary screen, the dialog keeps its position but is still raised. On a 1920x1080
// screen, a dialog 301 wide gets x = (1920-301)/2 = 809.
void placeOnScreenCentre(QWidget& dialog) {
    dialog.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        dialog.move((area.width() - dialog.frameGeometry().width()) / 2,
                    (area.height() - dialog.frameGeometry().height()) / 2);
    }
    dialog.raise();
    dialog.activateWindow();
}

// The field starts with the cursor's line, and no choice is checked. OK calls `jump` but does not
// close the dialog, so the user can make several jumps; only Cancel rejects.
GotoDialog::GotoDialog(QWidget* frame, long cursorLine, std::function<void(GotoChoice, const std::string&)> jump)
    : QDialog(frame), choices_(new QButtonGroup(this)), field_(new QLineEdit(this)), ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setWindowTitle(QStringLiteral("QVEDIT Goto..."));
    auto* layout = new QGridLayout(this);
    auto* lineNumber = new QRadioButton(QStringLiteral("Line #"), this);
    auto* top = new QRadioButton(QStringLiteral("Top of File"), this);
    auto* bottom = new QRadioButton(QStringLiteral("Bottom of File"), this);
    choices_->addButton(lineNumber, LINE_NUMBER_ID);
    choices_->addButton(top, TOP_OF_FILE_ID);
    choices_->addButton(bottom, BOTTOM_OF_FILE_ID);
    field_->setText(QString::number(cursorLine));
    field_->setMaxLength(int(GOTO_FIELD_LIMIT));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(lineNumber, 0, 0);
    layout->addWidget(field_, 0, 1);
    layout->addWidget(top, 1, 0);
    layout->addWidget(bottom, 2, 0);
    layout->addWidget(ok_, 3, 0);
    layout->addWidget(cancel, 3, 1);
    ok_->setDefault(true);
    // Both a new choice and each edit of the field rerun enableControls.
    connect(choices_, &QButtonGroup::idClicked, this, &GotoDialog::enableControls);
    connect(field_, &QLineEdit::textChanged, this, &GotoDialog::enableControls);
    connect(ok_, &QPushButton::clicked, this, [this, jump = std::move(jump)] { jump(choice(), field_->text().toStdString()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    placeNearFrame(*this, *frame);
}

// Any id other than the three, including -1 for nothing checked, is reported as None.
GotoChoice GotoDialog::choice() const {
    switch (choices_->checkedId()) {
    case LINE_NUMBER_ID: return GotoChoice::LineNumber;
    case TOP_OF_FILE_ID: return GotoChoice::TopOfFile;
    case BOTTOM_OF_FILE_ID: return GotoChoice::BottomOfFile;
    default: return GotoChoice::None;
    }
}

// The field stays usable while no choice is made, so a number can be typed before Line # is
// picked. OK follows gotoAcceptable for the pair of choice and text.
void GotoDialog::enableControls() {
    field_->setEnabled(choice() == GotoChoice::LineNumber || choice() == GotoChoice::None);
    ok_->setEnabled(gotoAcceptable(choice(), field_->text().toStdString()));
}

// The boxes offer the lists from rowChoices and columnChoices for `largest`. A current count that
// is not on a list shows that list's first count.
DimensionsDialog::DimensionsDialog(QWidget* parent, Dimensions current, Dimensions largest)
    : QDialog(parent),
      rows_(new CountBox(this, rowChoices(largest.rows), current.rows)),
      columns_(new CountBox(this, columnChoices(largest.columns), current.columns)) {
    setWindowTitle(QStringLiteral("Set Dimensions"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Rows:"), this), 0, 0);
    layout->addWidget(rows_, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Columns:"), this), 1, 0);
    layout->addWidget(columns_, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    layout->addWidget(ok, 2, 0);
    layout->addWidget(cancel, 2, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    placeOnScreenCentre(*this);
}

// The values are read as they stand, so the caller should use them only after the dialog was
// accepted.
Dimensions DimensionsDialog::chosen() const { return {rows_->value(), columns_->value()}; }

// The dialog lives on the stack, and its children are parented to it, so all of them go when exec
// returns.
void showProductInformation(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Product Information"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* picture = new QLabel(&dialog);
    picture->setPixmap(dialog.style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    layout->addWidget(new QLabel(QStringLiteral("Quorvane Record Editor"), &dialog), 0, Qt::AlignCenter);
    layout->addWidget(new QLabel(QStringLiteral("(QVEDIT version 1.0B)"), &dialog), 0, Qt::AlignCenter);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    placeOnScreenCentre(dialog);
    dialog.exec();
}

// QFontInfo reports the pixel size of the font actually matched, which is also known for fonts
// that were set in points. That size is clamped to the editor's smallest and largest.
std::optional<FontChoice> chooseFixedFont(QWidget* parent, const QFont& current) {
    bool accepted = false;
    const QFont font = QFontDialog::getFont(&accepted, current, parent, QStringLiteral("Select Fixed Font"),
                                            QFontDialog::MonospacedFonts);
    if (!accepted) return std::nullopt;
    const int pixels = QFontInfo(font).pixelSize();
    return FontChoice{font.family().toStdString(), std::clamp(pixels, SMALLEST_FONT_PIXELS, LARGEST_FONT_PIXELS)};
}

}  // namespace qv
