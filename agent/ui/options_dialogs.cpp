// The options dialogs built from plain Qt widgets.
#include "options_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

#include "agent/allow_list.h"
#include "pm/help_window.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"

namespace qv {

namespace {

QString idName(int id) { return QString::number(id); }

// A dialog of labelled entry fields, an AutoStart box and OK and Cancel, with the
// system menu reduced to Move and Close; F1 opens its section of the agent's help.
class OptionsDialog : public QDialog {
public:
    OptionsDialog(int resourceId, const char* title, const char* helpPage, QWidget* parent) : QDialog(parent) {
        setObjectName(idName(resourceId));
        addHelpKey(this, QString::fromLatin1(helpPage));
        setWindowTitle(QString::fromLatin1(title));
        // Setting the flags replaces Qt's defaults, so only the hints listed here apply to the
        // window.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setModal(true);
        // The form holds rows in the order the add methods are called, and the button row is
        // created here beneath it, so addButtons can be called at any point and the buttons still
        // sit below every field.
        auto* column = new QVBoxLayout(this);
        form_ = new QFormLayout;
        column->addLayout(form_);
        buttons_ = new QHBoxLayout;
        column->addLayout(buttons_);
    }

    // Caption and entry form one row and are both children of the dialog, so they are destroyed
    // with it. The buddy makes the caption's mnemonic move focus to the entry. setMaxLength also
    // cuts an initial text that is longer than the limit. The entry is returned so the caller can
    // read it after exec.
    QLineEdit* addEntry(int labelId, const char* label, int entryId, const std::string& text, int maxLength) {
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        caption->setObjectName(idName(labelId));
        auto* entry = new QLineEdit(QString::fromStdString(text), this);
        entry->setObjectName(idName(entryId));
        entry->setMaxLength(maxLength);
        caption->setBuddy(entry);
        form_->addRow(caption, entry);
        return entry;
    }

    // The box fills a whole row with no caption, and the caller reads its checked state after
    // exec.
    QCheckBox* addAutoStart(int id, bool checked) {
        auto* box = new QCheckBox(QStringLiteral("AutoStart"), this);
        box->setObjectName(idName(id));
        box->setChecked(checked);
        form_->addRow(box);
        return box;
    }

    // A text box of entries, one a line, under its label.
    QPlainTextEdit* addLines(int labelId, const char* label, int boxId, const std::vector<std::string>& lines) {
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        caption->setObjectName(idName(labelId));
        auto* box = new QPlainTextEdit(this);
        box->setObjectName(idName(boxId));
        // Tab moves focus to the next control instead of inserting a tab, so Tab still walks
        // through the dialog.
        box->setTabChangesFocus(true);
        // Each string becomes its own paragraph, so {"a", "b"} shows as two lines and an empty
        // vector leaves the box empty.
        for (const std::string& line : lines) box->appendPlainText(QString::fromStdString(line));
        caption->setBuddy(box);
        // The caption gets a full row of its own and the box the full-width row under it, rather
        // than the two sharing a row.
        form_->addRow(caption);
        form_->addRow(box);
        return box;
    }

    // OK closes the dialog only when `check` agrees (it reports what it refuses itself).
    void checkBeforeAccept(std::function<bool()> check) { check_ = std::move(check); }

    // With no check set, OK accepts at once. Otherwise the dialog stays open, with everything
    // typed kept, for as long as the check returns false.
    void accept() override {
        if (!check_ || check_()) QDialog::accept();
    }

    // okIsDefault decides whether Enter presses OK. Cancel is never auto-default, so giving it
    // focus does not make it take Enter. Cancel goes to reject, which exec reports as not
    // Accepted.
    void addButtons(int okId, int cancelId, bool okIsDefault) {
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(idName(okId));
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(idName(cancelId));
        ok->setAutoDefault(okIsDefault);
        ok->setDefault(okIsDefault);
        cancel->setAutoDefault(false);
        buttons_->addWidget(ok);
        buttons_->addWidget(cancel);
        // A pointer to the virtual QDialog::accept still calls the override above, so the OK
        // button passes through the check.
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

private:
    // Both layouts belong to the layout tree rooted at the dialog, and these pointers only reach
    // into it.
    QFormLayout* form_;
    QHBoxLayout* buttons_;
    // Empty unless checkBeforeAccept was called, and then OK is never refused.
    std::function<bool()> check_;
};

std::string textOf(const QLineEdit* entry) { return entry->text().toStdString(); }

}  // namespace

// Returns nullopt when the dialog is cancelled or closed. Otherwise it returns the field texts
// exactly as typed, with no validation. This is the only dialog here where OK is the default
// button.
std::optional<NpipeOptions> runNpipeOptionsDialog(const NpipeOptions& initial, QWidget* parent) {
    OptionsDialog dialog(1101, "Configure NPipe Options", "qvagent.html#configure-npipe", parent);
    QLineEdit* sessions = dialog.addEntry(1121, "Maximum Sessions:", 1104, initial.maxSessions, SESSIONS_TEXT_MAX);
    QCheckBox* autoStart = dialog.addAutoStart(1105, initial.autoStart);
    dialog.addButtons(1102, 1103, true);
    // The widgets are children of the stack dialog and are still alive after exec returns, so
    // reading them afterwards works.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return NpipeOptions{textOf(sessions), autoStart->isChecked()};
}

std::optional<TcpipOptions> runTcpipOptionsDialog(const TcpipOptions& initial, QWidget* parent) {
    OptionsDialog dialog(1201, "Configure TCP/IP Options", "qvagent.html#configure-tcpip", parent);
    QLineEdit* address = dialog.addEntry(1206, "Local IP Address:", 1207, initial.address, ADDRESS_TEXT_MAX);
    QLineEdit* port = dialog.addEntry(1205, "Port Number:", 1208, initial.port, PORT_TEXT_MAX);
    QLineEdit* sessions = dialog.addEntry(1209, "Max Sessions:", 1210, initial.maxSessions, SESSIONS_TEXT_MAX);
    QCheckBox* autoStart = dialog.addAutoStart(1204, initial.autoStart);
    QPlainTextEdit* allowed = dialog.addLines(1211, "Allowed Clients:", 1212, initial.allowList);
    // The lambda captures only the widget pointer, so each call parses the box's current text.
    // Both the check and the returned record use it.
    const auto entries = [allowed] { return allowListEntries(allowed->toPlainText().toStdString()); };
    // The check holds the dialog by reference, which is valid because it runs only inside exec.
    // For a refused entry it shows a message naming that entry and returns false, and the dialog
    // stays open.
    dialog.checkBeforeAccept([&dialog, entries] {
        const std::optional<std::string> unusable = firstUnusableEntry(entries());
        // An empty result means every entry passed.
        if (!unusable) return true;
        showMessageBox(QStringLiteral("Not an address, a network or a host name: ") + QString::fromStdString(*unusable),
                       QStringLiteral("Allowed Clients"), MB_OK | MB_ICONHAND | MB_MOVEABLE, &dialog);
        return false;
    });
    // OK is not the default button here, so Enter in a field does not close the dialog.
    dialog.addButtons(1202, 1203, false);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The list is parsed again from the box's final text, which is the same text the check has
    // just passed.
    return TcpipOptions{textOf(address), textOf(port), textOf(sessions), autoStart->isChecked(), entries()};
}

std::optional<AppcOptions> runAppcOptionsDialog(const AppcOptions& initial, QWidget* parent) {
    OptionsDialog dialog(1301, "Configure APPC Options", "qvagent.html#configure-appc", parent);
    // The field takes no more characters than the record keeps (11), so what the user
    // sees is what is stored.
    QLineEdit* mode = dialog.addEntry(1308, "Mode Name:", 1307, initial.modeName, MODE_NAME_TEXT_MAX);
    QLineEdit* sessions = dialog.addEntry(1306, "Max Sessions:", 1305, initial.maxSessions, SESSIONS_TEXT_MAX);
    QCheckBox* autoStart = dialog.addAutoStart(1304, initial.autoStart);
    dialog.addButtons(1302, 1303, false);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return AppcOptions{textOf(mode), textOf(sessions), autoStart->isChecked()};
}

}  // namespace qv
