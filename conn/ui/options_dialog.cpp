// The options dialog and its rules: Constrain on means Center off and unavailable.
#include "conn/ui/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "conn/ui/main_window_profile.h"
#include "platform/tone.h"
#include "pm/dialog_placement.h"
#include "pm/help_window.h"
#include "pm/text_encoding.h"

namespace qv {
namespace {

// Indenting by 24 pixels places the explanation under its check box's text rather than under the
// box.
QLabel* explanation(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setIndent(24);
    return label;
}

// The commandId property is how button(id) finds a button by its OPT_ id. With auto-default off,
// giving a button the focus does not take the default role away from Apply.
QPushButton* commandButton(const char* text, int id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setProperty("commandId", id);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

OptionsDialog::OptionsDialog(DialogOptions& options, QWidget* owner, const QWidget* mainClient)
    : QDialog(owner), options_(options), mainClient_(mainClient) {
    setWindowTitle(QStringLiteral("Options"));
    // F1 inside this dialog opens the options section of the help page rather than its top.
    addHelpKey(this, QStringLiteral("qvconn.html#options"));
    constrain_ = new QCheckBox(QStringLiteral("C&onstrain Dialogs"), this);
    center_ = new QCheckBox(QStringLiteral("&Center Dialogs"), this);

    encoding_ = new QComboBox(this);
    // The choices appear in the order offeredTextEncodings gives; setCurrentText at the end
    // selects the live one.
    for (const std::string& name : offeredTextEncodings()) encoding_->addItem(QString::fromStdString(name));
    auto* encodingLabel = new QLabel(QStringLiteral("Client &text encoding:"), this);
    encodingLabel->setBuddy(encoding_);

    auto* save = commandButton("Save (Global)", OPT_SAVE, this);
    auto* apply = commandButton("Apply (Session)", OPT_APPLY, this);
    auto* cancel = commandButton("Cancel", OPT_CANCEL, this);
    // Enter in the dialog therefore applies for this session only and writes nothing to the
    // profile.
    apply->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(constrain_);
    layout->addWidget(explanation("The client's dialogs open inside this connection's window\n"
                                  "and move with it; they have no minimize button.",
                                  this));
    layout->addSpacing(8);
    layout->addWidget(center_);
    layout->addWidget(explanation("New dialogs open in the middle of the screen;\n"
                                  "otherwise at the corner of this connection's window.",
                                  this));
    layout->addSpacing(8);
    auto* encodingRow = new QHBoxLayout;
    encodingRow->addWidget(encodingLabel);
    encodingRow->addWidget(encoding_);
    layout->addLayout(encodingRow);
    layout->addWidget(explanation("UTF-8 when the client's texts are UTF-8; otherwise its code page.\n"
                                  "Texts go back to the client in the same encoding.",
                                  this));
    layout->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // clicked fires only on user clicks, not on setChecked. The constructor therefore applies the
    // Constrain/Center rule itself below.
    connect(constrain_, &QCheckBox::clicked, this, [this](bool checked) { constrainClicked(checked); });
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    connect(apply, &QPushButton::clicked, this, [this] { this->apply(); });
    // Cancel skips takeChecks, but the saved values the constructor read into the live options and
    // encoding stay live.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The saved options become the live ones before they are shown.
    if (std::optional<bool> saved = readOptionFlag(KEY_FLAG_CONSTRAIN)) options_.constrain = *saved;
    // With Constrain on, Center is shown cleared and disabled. Its saved entry is not read and
    // options_.center is left as it was until takeChecks.
    if (options_.constrain.load()) {
        constrain_->setChecked(true);
        center_->setChecked(false);
        center_->setEnabled(false);
    } else {
        if (std::optional<bool> saved = readOptionFlag(KEY_FLAG_CENTER)) options_.center = *saved;
        center_->setChecked(options_.center.load());
    }
    const std::string saved = readTextEncoding();
    // A saved encoding becomes live as soon as the dialog is built, before any button is pressed.
    if (!saved.empty()) setTextEncoding(saved);
    encoding_->setCurrentText(QString::fromStdString(textEncoding()));
}

// This is a linear search of the child buttons by their commandId property; an unknown id gives
// nullptr.
QPushButton* OptionsDialog::button(int id) const {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->property("commandId").toInt() == id) return button;
    }
    return nullptr;
}

// It uses the live Center option, the same choice the client's dialogs follow.
void OptionsDialog::place() {
    if (options_.center.load()) {
        placeCentered(this);
    } else {
        placeAtClientOffset(this, mainClient_);
    }
}

void OptionsDialog::constrainClicked(bool checked) {
    // Checking Constrain clears Center. Unchecking it re-enables Center but leaves it cleared.
    if (checked) center_->setChecked(false);
    center_->setEnabled(!checked);
}

// Save and Apply both go through here, so with Constrain checked the live Center option always
// becomes false.
void OptionsDialog::takeChecks() {
    options_.constrain = constrain_->isChecked();
    options_.center = center_->isChecked();
    setTextEncoding(encoding_->currentText().toStdString());
}

void OptionsDialog::save() {
    takeChecks();
    // Everything written is read back from the live state, so the encoding saved is whatever
    // textEncoding() reports after setTextEncoding.
    writeOptionFlag(KEY_FLAG_CONSTRAIN, options_.constrain.load());
    writeOptionFlag(KEY_FLAG_CENTER, options_.center.load());
    writeTextEncoding(textEncoding());
    // The 1800 Hz, 100 ms tone confirms the save before the dialog closes.
    tone(SAVED_TONE_HZ, SAVED_TONE_MS);
    accept();
}

// Only the live options and encoding change; the profile is left untouched.
void OptionsDialog::apply() {
    takeChecks();
    accept();
}

}  // namespace qv
