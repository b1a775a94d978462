// The Find/Replace dialog; see find_replace_dialog.h.
#include "editor/ui/find_replace_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QValidator>

#include "editor/find_replace.h"
#include "editor/selection_edit.h"
#include "editor/ui/option_dialogs.h"
#include "editor/ui/undo_question.h"
#include "platform/tone.h"

namespace qv {

namespace {

// Every search that finds nothing and every replacement that does not fit.
constexpr int MISSED_HZ = 60;
constexpr int MISSED_MS = 100;
// The pictures are drawn on 24×24 pixmaps; pictureButton makes each button 6 pixels larger to
// leave a margin.
constexpr int ICON_SIZE = 24;

enum class Picture { Up, Down, Swap };

// The dialog's three pictures, drawn here: an arrow up (search backwards), an arrow down
// (search forwards), and a hooked arrow from the Replace field up into the Find field.
QIcon picture(Picture kind) {
    // A transparent fill lets the flat button's background show around the strokes.
    QPixmap pixmap(ICON_SIZE, ICON_SIZE);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::black);
    const int mid = ICON_SIZE / 2;
    switch (kind) {
    case Picture::Up:
        // With mid = 12, the shaft runs from y 6 to 21 and the head spans from its tip at y 2 to
        // its base at y 9, so the head covers the top of the shaft.
        painter.drawLine(mid, 6, mid, ICON_SIZE - 3);
        painter.drawPolygon(QPolygon({QPoint(mid, 2), QPoint(mid - 6, 9), QPoint(mid + 6, 9)}));
        break;
    case Picture::Down:
        // This mirrors Up: the shaft runs from y 3 to 18 and the head from its base at y 15 to its
        // tip at y 22.
        painter.drawLine(mid, 3, mid, ICON_SIZE - 6);
        painter.drawPolygon(
            QPolygon({QPoint(mid, ICON_SIZE - 2), QPoint(mid - 6, ICON_SIZE - 9), QPoint(mid + 6, ICON_SIZE - 9)}));
        break;
    case Picture::Swap: {
        // The hook starts at the bottom right (20,19), runs left, curves up to (6,12) and rises to
        // y 8, where the head (tip at y 2, base at y 9) caps it. The brush is switched off so the
        // curve is not filled, then restored for the head.
        QPainterPath hook;
        hook.moveTo(ICON_SIZE - 4, ICON_SIZE - 5);
        hook.lineTo(mid - 2, ICON_SIZE - 5);
        hook.quadTo(6, ICON_SIZE - 5, 6, mid);
        hook.lineTo(6, 8);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(hook);
        painter.setBrush(Qt::black);
        painter.drawPolygon(QPolygon({QPoint(6, 2), QPoint(1, 9), QPoint(11, 9)}));
        break;
    }
    }
    return QIcon(pixmap);
}

// Accepts only characters the code page stores, as typing into the editor does.
class CodePageValidator : public QValidator {
public:
    // The validator keeps a reference to the code page, so that page must outlive the field.
    CodePageValidator(const CodePage& page, QObject* parent) : QValidator(parent), page_(page) {}
    State validate(QString& input, int&) const override {
        // Invalid refuses the whole edit, so any typed or pasted text containing a character that
        // storedBytes cannot encode never enters the field.
        return storedBytes(page_, input.toStdU32String()) ? Acceptable : Invalid;
    }

private:
    const CodePage& page_;
};

QLineEdit* entryField(QWidget* parent, const CodePage& page) {
    auto* field = new QLineEdit(parent);
    // The validator is parented to the field, so it is deleted together with the field.
    field->setValidator(new CodePageValidator(page, field));
    field->setMinimumWidth(260);
    return field;
}

QPushButton* pictureButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
    button->setFixedSize(ICON_SIZE + 6, ICON_SIZE + 6);
    // Not auto-default, so Enter presses Find (the default button) and never a picture button.
    button->setAutoDefault(false);
    return button;
}

QString fieldText(const std::optional<std::u32string>& text) {
    return text ? QString::fromStdU32String(*text) : QString();
}

}  // namespace

// The controls are seeded from FindMemory before any signal is connected, so fieldsChanged does
// not run during seeding. Replace is enabled from the remembered text alone until event() checks
// the selection. The direction always starts forwards.
FindReplaceDialog::FindReplaceDialog(QWidget* frame, EditorSession& session, FindMemory& memory,
                                     std::function<void(bool)> shown)
    : QDialog(frame),
      session_(session),
      memory_(memory),
      shown_(std::move(shown)),
      findField_(entryField(this, codePageOf(session.display))),
      replaceField_(entryField(this, codePageOf(session.display))),
      swap_(pictureButton(this)),
      direction_(pictureButton(this)),
      hex_(new QCheckBox(QStringLiteral("Hex String"), this)),
      case_(new QCheckBox(QStringLiteral("Case Sensitive"), this)),
      all_(new QCheckBox(QStringLiteral("All"), this)),
      find_(new QPushButton(QStringLiteral("Find"), this)),
      replace_(new QPushButton(QStringLiteral("Replace"), this)),
      status_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("QVEDIT Find/Replace"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Find"), this), 0, 0);
    layout->addWidget(findField_, 0, 1, 1, 3);
    layout->addWidget(swap_, 0, 4);
    layout->addWidget(new QLabel(QStringLiteral("Replace"), this), 1, 0);
    layout->addWidget(replaceField_, 1, 1, 1, 3);
    layout->addWidget(direction_, 1, 4);
    layout->addWidget(hex_, 2, 1);
    layout->addWidget(case_, 2, 2);
    layout->addWidget(all_, 2, 3);
    layout->addWidget(find_, 3, 1);
    layout->addWidget(replace_, 3, 2);
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_->setMinimumWidth(160);
    layout->addWidget(status_, 3, 3, 1, 2);
    find_->setDefault(true);
    replace_->setAutoDefault(false);
    QWidget* const tabOrder[] = {findField_, replaceField_, hex_, case_, all_, find_, replace_, direction_, swap_};
    // Links each control to the next in the array, giving the Tab order.
    for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    hex_->setChecked((memory_.options & FindOptions::HexString) != 0);
    case_->setChecked((memory_.options & FindOptions::CaseSensitive) != 0);
    all_->setChecked((memory_.options & FindOptions::AllOccurrences) != 0);
    findField_->setText(fieldText(memory_.findText));
    find_->setEnabled(memory_.findText.has_value());
    replaceField_->setText(fieldText(memory_.replaceText));
    replace_->setEnabled(memory_.replaceText.has_value());
    showSwap(memory_.replaceText.has_value());
    showDirection(true);

    connect(findField_, &QLineEdit::textChanged, this, &FindReplaceDialog::fieldsChanged);
    connect(replaceField_, &QLineEdit::textChanged, this, &FindReplaceDialog::fieldsChanged);
    connect(hex_, &QCheckBox::clicked, this, [this] { optionClicked(hex_, FindOptions::HexString); });
    connect(case_, &QCheckBox::clicked, this, [this] { optionClicked(case_, FindOptions::CaseSensitive); });
    connect(all_, &QCheckBox::clicked, this, [this] { optionClicked(all_, FindOptions::AllOccurrences); });
    connect(direction_, &QPushButton::clicked, this, [this] { showDirection(!forwards_); });
    connect(swap_, &QPushButton::clicked, this, &FindReplaceDialog::swapTexts);
    connect(find_, &QPushButton::clicked, this, &FindReplaceDialog::findClicked);
    connect(replace_, &QPushButton::clicked, this, &FindReplaceDialog::replaceClicked);
    findField_->setFocus();
    placeNearFrame(*this, *frame);
}

bool FindReplaceDialog::event(QEvent* event) {
    // The Replace state is rechecked each time the dialog becomes active, because the selection
    // can change between activations.
    if (event->type() == QEvent::WindowActivate)
        replace_->setEnabled(selectionExists() && !replaceField_->text().isEmpty());
    return QDialog::event(event);
}

QString FindReplaceDialog::status() const { return status_->text(); }

bool FindReplaceDialog::selectionExists() const {
    // ready() is checked first, because the view is read only for a ready session.
    return session_.ready() && hasSelection(session_.view.selection);
}

std::optional<std::u32string> FindReplaceDialog::usableText(const QLineEdit* field) const {
    const std::u32string text = field->text().toStdU32String();
    // Text over FIND_TEXT_LIMIT is ignored as a whole, not cut down, so such a field neither
    // searches nor is remembered.
    if (text.empty() || text.size() > FIND_TEXT_LIMIT) return std::nullopt;
    return text;
}

void FindReplaceDialog::setStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

void FindReplaceDialog::showSwap(bool shown) {
    // swapTexts reads swapShown_, so a hidden picture cannot swap even if it is clicked.
    swapShown_ = shown;
    swap_->setIcon(shown ? picture(Picture::Swap) : QIcon());
    swap_->setEnabled(shown);
}

void FindReplaceDialog::showDirection(bool forwards) {
    forwards_ = forwards;
    direction_->setIcon(picture(forwards ? Picture::Down : Picture::Up));
    direction_->setToolTip(forwards ? QStringLiteral("Search down") : QStringLiteral("Search up"));
}

void FindReplaceDialog::fieldsChanged() {
    // An empty Find field disables both buttons and returns early, leaving the Hex box as it was.
    if (findField_->text().isEmpty()) {
        find_->setEnabled(false);
        replace_->setEnabled(false);
        return;
    }
    find_->setEnabled(true);
    if (!replaceField_->text().isEmpty() && selectionExists()) {
        replace_->setEnabled(true);
        // The swap picture appears only when Replace is usable and a replacement has already been
        // remembered.
        if (memory_.replaceText) showSwap(true);
    } else {
        replace_->setEnabled(false);
        showSwap(false);
    }
    const auto hexOnly = [](const QLineEdit* field) {
        // Only the first FIND_TEXT_LIMIT characters of each field are checked for hex. Hex String
        // needs both fields to be hex; otherwise the box and the remembered bit are both cleared,
        // so the memory matches the screen.
        return isHexText(field->text().left(int(FIND_TEXT_LIMIT)).toStdU32String());
    };
    const bool hexAllowed = hexOnly(findField_) && hexOnly(replaceField_);
    if (!hexAllowed) {
        hex_->setChecked(false);
        memory_.options &= uint8_t(~FindOptions::HexString);
    }
    hex_->setEnabled(hexAllowed);
}

void FindReplaceDialog::optionClicked(QCheckBox* box, uint8_t bit) {
    // Options go into the memory on each click, so they are kept even if the dialog closes without
    // a search.
    if (box->isChecked()) memory_.options |= bit;
    else memory_.options &= uint8_t(~bit);
}

void FindReplaceDialog::swapTexts() {
    if (!swapShown_) return;
    // The swap takes the remembered replacement, not the field's text, so an unused edit in the
    // Replace field is lost. The setText and clear calls also run fieldsChanged.
    memory_.findText = memory_.replaceText;
    memory_.replaceText.reset();
    findField_->setText(fieldText(memory_.findText));
    replaceField_->clear();
    replace_->setEnabled(false);
    showSwap(false);
}

void FindReplaceDialog::finishAll() {
    // All is one-shot: after a count or a Replace All, the option clears and the direction returns
    // to forwards.
    showDirection(true);
    memory_.options &= uint8_t(~FindOptions::AllOccurrences);
    all_->setChecked(false);
}

void FindReplaceDialog::enableReplaceAfter() {
    replace_->setEnabled(!replaceField_->text().isEmpty() && selectionExists());
    if (memory_.replaceText) showSwap(true);
}

void FindReplaceDialog::findClicked() {
    // A usable replacement is remembered even by Find; the find text is remembered only when it is
    // usable and the session is ready. Otherwise nothing is searched and no tone sounds.
    if (const auto replacement = usableText(replaceField_)) memory_.replaceText = replacement;
    const auto text = usableText(findField_);
    if (text && session_.ready()) {
        memory_.findText = text;
        // A text with a character the code page lacks is in no line.
        const std::optional<SearchPattern> pattern =
            searchPattern(*text, memory_.options, codePageOf(session_.display));
        ViewState& view = session_.view;
        if ((memory_.options & FindOptions::AllOccurrences) != 0) {
            showDirection(true);
            // Without a pattern the count is 0, which gives the tone and "Not found at all!";
            // three matches give "Found 3 times!".
            const long found = pattern ? countAll(*session_.document, view, *pattern) : 0;
            if (found == 0) tone(MISSED_HZ, MISSED_MS);
            setStatus(found == 0 ? "Not found at all!" : "Found " + std::to_string(found) + " times!");
            finishAll();
        } else if (pattern && searchOnce(*session_.document, view, *pattern,
                                         forwards_ ? SearchDirection::Forwards : SearchDirection::Backwards)) {
            // After a successful searchOnce, cursorLine is the row of the match.
            setStatus("Found on row: " + std::to_string(view.cursorLine));
        } else {
            tone(MISSED_HZ, MISSED_MS);
            setStatus(forwards_ ? "Not found below..." : "Not found above...");
        }
        // false: a search never changes the document.
        shown_(false);
    }
    enableReplaceAfter();
}

void FindReplaceDialog::replaceClicked() {
    const auto replacement = usableText(replaceField_);
    // Nothing happens without a usable replacement and a ready session, apart from the button
    // update at the end.
    if (replacement && session_.ready()) {
        const auto text = usableText(findField_);
        if (text) memory_.findText = text;
        memory_.replaceText = replacement;
        const CodePage& page = codePageOf(session_.display);
        const std::optional<std::vector<uint8_t>> bytes = replacementBytes(*replacement, memory_.options, page);
        Document& document = *session_.document;
        ViewState& view = session_.view;
        bool changed = false;
        // The replacement is converted to bytes once and reused for every occurrence.
        if (!bytes) {
            // A replacement with a character the code page lacks cannot be stored.
            tone(MISSED_HZ, MISSED_MS);
            setStatus("Not replaced! ");
            if ((memory_.options & FindOptions::AllOccurrences) != 0) finishAll();
        } else if ((memory_.options & FindOptions::AllOccurrences) != 0) {
            // Without a usable find text, Replace All replaces nothing but still clears All.
            if (text) {
                showDirection(true);
                const std::optional<SearchPattern> pattern = searchPattern(*text, memory_.options, page);
                const ReplaceAllResult result =
                    pattern ? replaceAll(document, view, *pattern, *bytes,
                                         askToChangeWithoutUndo(this, QStringLiteral("Replace All:")))
                            : ReplaceAllResult{};
                // The tone sounds when nothing matched or when any occurrence was refused. For
                // example, 5 replaced and 1 refused gives the tone and "Replaced 5 times!". A
                // decline is reported before the counts.
                if (result.replaced + result.refused == 0 || result.refused > 0) tone(MISSED_HZ, MISSED_MS);
                if (result.declined) setStatus("Not replaced! ");
                else if (result.replaced + result.refused == 0) setStatus("Not found at all!");
                else setStatus("Replaced " + std::to_string(result.replaced) + " times!");
                changed = result.replaced > 0;
            }
            finishAll();
        } else if (selectionExists()) {
            if (replaceSelection(document, view, *bytes) == ReplaceResult::Replaced) {
                setStatus("Replaced on row: " + std::to_string(view.cursorLine));
                changed = true;
            } else {
                tone(MISSED_HZ, MISSED_MS);
                setStatus("Not replaced! ");
            }
        }
        // The selection is cleared after every attempt, successful or not, so enableReplaceAfter
        // then leaves Replace disabled.
        clearSelection(view);
        // The window learns whether the document changed, so it repaints only what is needed.
        shown_(changed);
    }
    enableReplaceAfter();
}

}  // namespace qv
