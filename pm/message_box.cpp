// Showing a message box of a request's style and returning the pressed button's answer.
#include "pm/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "pm/message_box_style.h"

namespace qv {

namespace {

// A button's label and the MBID_* answer that pressing it returns.
struct BoxButton {
    const char* label;
    int answer;
};

// The style's low four bits choose the set, and its buttons are listed in the order they appear.
// An unknown set value falls back to OK alone, so the list is never empty.
std::vector<BoxButton> buttonsOf(uint32_t style) {
    const BoxButton ok{"OK", MBID_OK};
    const BoxButton cancel{"Cancel", MBID_CANCEL};
    const BoxButton abort{"Abort", MBID_ABORT};
    const BoxButton retry{"Retry", MBID_RETRY};
    const BoxButton ignore{"Ignore", MBID_IGNORE};
    const BoxButton yes{"Yes", MBID_YES};
    const BoxButton no{"No", MBID_NO};
    const BoxButton enter{"Enter", MBID_ENTER};
    switch (style & MB_BUTTON_MASK) {
        case MB_OKCANCEL: return {ok, cancel};
        case MB_RETRYCANCEL: return {retry, cancel};
        case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
        case MB_YESNO: return {yes, no};
        case MB_YESNOCANCEL: return {yes, no, cancel};
        case MB_CANCEL: return {cancel};
        case MB_ENTER: return {enter};
        case MB_ENTERCANCEL: return {enter, cancel};
        default: return {ok};
    }
}

// Only the icon bits count. No icon bit, or a mix such as 0x0030, matches no case and shows no
// icon.
QMessageBox::Icon iconOf(uint32_t style) {
    switch (style & MB_ICON_MASK) {
        case MB_ICONHAND: return QMessageBox::Critical;
        case MB_ICONEXCLAMATION: return QMessageBox::Warning;
        case MB_ICONQUESTION: return QMessageBox::Question;
        default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int showMessageBox(const QString& text, uint32_t style, QWidget* parent) {
    return showMessageBox(text, QString::fromStdString(messageBoxTitle(style)), style, parent);
}

int showMessageBox(const QString& text, const QString& title, uint32_t style, QWidget* parent) {
    // Without a QApplication no widget can be made, so MBID_ERROR is returned at once.
    if (qApp == nullptr) return MBID_ERROR;
    QMessageBox box(iconOf(style), title, text, QMessageBox::NoButton, parent);
    // Plain text, so a message that contains markup is shown as typed.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    std::vector<std::pair<QAbstractButton*, int>> answers;
    for (const BoxButton& button : buttonsOf(style)) {
        // One role for all keeps the buttons in the order of their set.
        QAbstractButton* added = box.addButton(QString::fromLatin1(button.label), QMessageBox::ActionRole);
        answers.emplace_back(added, button.answer);
    }
    // Escape presses Cancel, or a box's only button; a box with neither ends only by a button.
    for (const auto& [button, answer] : answers) {
        if (answer == MBID_CANCEL || answers.size() == 1) box.setEscapeButton(button);
    }
    // buttonsOf never returns an empty set, so front() exists, and the first button of the set is
    // the one Enter presses. A button added by label is a QPushButton.
    box.setDefaultButton(static_cast<QPushButton*>(answers.front().first));
    box.exec();
    // The answer is that of the button clickedButton() reports. If none of the added buttons
    // matches, MBID_ERROR follows.
    for (const auto& [button, answer] : answers) {
        if (box.clickedButton() == button) return answer;
    }
    return MBID_ERROR;
}

}  // namespace qv

