// Test helper for the help; see help_pages.h.
#include "help_pages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include "pm/help_window.h"

namespace qvtest {

namespace {

// A menu or action text without its mnemonic marks ("Save && E&xit" is "Save & Exit").
QString withoutMnemonic(QString text) {
    // Doubled ampersands are first turned into a private-use character, the single marks removed,
    // and that character turned back into one ampersand.
    const QChar keep(0xE000);
    text.replace(QStringLiteral("&&"), keep);
    text.remove(QLatin1Char('&'));
    text.replace(keep, QLatin1Char('&'));
    return text.simplified();
}

// Walks the menu depth first, skipping separators; a submenu adds its cleaned title to the path
// and is recursed into, and every other action becomes one MenuItem.
void collectItems(const QMenu* menu, const QStringList& path, std::vector<MenuItem>& items) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->menu() != nullptr) {
            collectItems(action->menu(), path + QStringList{withoutMnemonic(action->menu()->title())}, items);
            continue;
        }
        const QString text = action->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        MenuItem item;
        item.menus = path;
        // The text after a tab is the shown key and is kept apart; only the part before it loses
        // its mnemonic marks.
        item.text = withoutMnemonic(tab < 0 ? text : text.left(tab));
        item.tabText = tab < 0 ? QString() : text.mid(tab + 1).simplified();
        // The key comes from the action's shortcut, separately from the text after the tab.
        item.keys = action->shortcut().isEmpty() ? QString() : keyName(action->shortcut());
        items.push_back(item);
    }
}

}  // namespace

QStringList helpPageFiles() {
    return QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

HelpPage readHelpPage(const QString& file) {
    HelpPage page;
    page.file = file;
    QFile source(QStringLiteral(":/help/") + file);
    // A page that cannot be opened comes back with only its file name set.
    if (!source.open(QIODevice::ReadOnly)) return page;
    QTextDocument document;
    // Qt's rich-text parser supplies the title, the plain text and the blocks the loop below
    // walks.
    document.setHtml(QString::fromUtf8(source.readAll()));
    page.title = document.metaInformation(QTextDocument::DocumentTitle);
    page.text = document.toPlainText().simplified();
    QString section;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Anchor names may sit on the block's format or on any fragment within it; both are
        // gathered and duplicates dropped before they join the page.
        QStringList blockAnchors = block.charFormat().anchorNames();
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            blockAnchors += format.anchorNames();
            if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                page.links << format.anchorHref();
                // Links count as contents links until the first second-level heading has been
                // seen.
                if (page.sections.isEmpty()) page.contentsLinks << format.anchorHref();
            }
        }
        blockAnchors.removeDuplicates();
        page.anchors += blockAnchors;
        if (block.blockFormat().headingLevel() == 2) {
            // A second-level heading opens a section named by its first anchor; the heading's own
            // text is the first added to it.
            section = blockAnchors.value(0);
            page.sections << section;
        }
        // Blocks before the first heading belong to no section.
        if (!section.isEmpty()) page.sectionTexts[section] += QLatin1Char(' ') + block.text();
    }
    // The joined blocks are collapsed to single blanks only once all are gathered.
    for (QString& text : page.sectionTexts) text = text.simplified();
    return page;
}

bool pageTells(const HelpPage& page, const QString& words) { return page.text.contains(words.simplified()); }

bool sectionTellsWord(const HelpPage& page, const QString& section, const QString& word) {
    // The word must be bounded by the text's ends or by a character that is neither a word
    // character nor a slash, so "Back" matches in "Back." but not in "Backward" or "a/Back".
    const QRegularExpression alone(QStringLiteral("(^|[^\\w/])") + QRegularExpression::escape(word) + QStringLiteral("($|[^\\w/])"));
    return page.sectionTexts.value(section).contains(alone);
}

std::vector<MenuItem> menuItems(const QMenuBar* bar) {
    std::vector<MenuItem> items;
    for (QAction* action : bar->actions()) {
        // Only bar actions that carry a menu are walked.
        if (action->menu() != nullptr) collectItems(action->menu(), {withoutMnemonic(action->menu()->title())}, items);
    }
    return items;
}


QStringList windowKeys(const QWidget* window) {
    QStringList keys;
    for (QAction* action : window->actions())
        if (!action->shortcut().isEmpty()) keys << keyName(action->shortcut());
    return keys;
}

QString keyName(const QKeySequence& keys) {
    // Only the first chord of a sequence is named.
    const QKeyCombination chord = keys[0];
    // The key alone is spelled in portable text, so the modifiers can be added in the help's
    // order.
    QString key = QKeySequence(chord.key()).toString(QKeySequence::PortableText);
    static const std::pair<const char*, const char*> SPELLED[] = {
        {"Del", "Delete"}, {"Ins", "Insert"}, {"PgUp", "Page Up"}, {"PgDown", "Page Down"}, {"Return", "Enter"}};
    for (const auto& [qt, help] : SPELLED)
        if (key == QLatin1String(qt)) key = QLatin1String(help);
    const Qt::KeyboardModifiers modifiers = chord.keyboardModifiers();
    // Prepending in the order Shift, Alt, Ctrl yields "Ctrl+Alt+Shift+X".
    if (modifiers & Qt::ShiftModifier) key.prepend(QStringLiteral("Shift+"));
    if (modifiers & Qt::AltModifier) key.prepend(QStringLiteral("Alt+"));
    if (modifiers & Qt::ControlModifier) key.prepend(QStringLiteral("Ctrl+"));
    if (modifiers & Qt::KeypadModifier) key += QStringLiteral(" of the numeric pad");
    return key;
}

QStringList untoldMenusAndKeys(const QMenuBar* bar, const QWidget* window, const HelpPage& page) {
    QStringList untold;
    for (const MenuItem& item : menuItems(bar)) {
        // The report name joins the menu path and item text, as "Mode, Translation, ASCII".
        const QString name = (item.menus + QStringList{item.text}).join(QStringLiteral(", "));
        QStringList words = item.menus;
        for (const QString& word : {item.text, item.tabText, item.keys})
            if (!word.isEmpty()) words << word;
        // Each menu name on the path, the item text, the text after the tab and the key are
        // checked one by one, so one item can give several reports.
        for (const QString& word : words)
            if (!pageTells(page, word)) untold << name + QStringLiteral(": ") + word;
    }
    for (const QString& key : windowKeys(window))
        if (!pageTells(page, key)) untold << QStringLiteral("key: ") + key;
    return untold;
}

QString shownHelpPage() {
    const qv::HelpWindow* window = qv::openHelpWindow();
    return window != nullptr ? window->currentPage() : QString();
}

}  // namespace qvtest
