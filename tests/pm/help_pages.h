// Test helper for the help: the pages as the programs carry them (":/help/", linked
// with qv_help) read as a reader sees them, and what a window offers its user (the
// items of its menus with their keys, and the keys of its other actions), spelled as
// the help spells them, so that a test can ask whether a page tells of each.
#pragma once
#include <QKeySequence>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

class QMenuBar;
class QWidget;

namespace qvtest {

struct HelpPage {
    QString file;
    QString title;
    QString text;            // the words a reader sees, blanks collapsed
    QStringList anchors;     // every id and anchor name of the page
    QStringList sections;    // the ids of its second-level headings, in order
    QStringList links;       // every href, in order
    QStringList contentsLinks;  // the hrefs before its first section
    QMap<QString, QString> sectionTexts;  // by section id: the words of its heading and body
};

// The pages the programs carry, by file name.
QStringList helpPageFiles();
HelpPage readHelpPage(const QString& file);

// True when the page shows `words` (blanks collapsed, as in HelpPage::text).
bool pageTells(const HelpPage& page, const QString& words);
// True when the section shows `word` as a word of its own (not inside a longer one).
bool sectionTellsWord(const HelpPage& page, const QString& section, const QString& word);

// One item of a menu bar: its menus from the bar down ("Mode", "Translation"), its text
// without the mnemonic mark, the text shown after a tab ("Shift+Delete"), and its key
// (the action's shortcut) as the help writes it.
struct MenuItem {
    QStringList menus;
    QString text;
    QString tabText;
    QString keys;
};
std::vector<MenuItem> menuItems(const QMenuBar* bar);

// The keys of the window's own actions (accelerators outside the menus).
QStringList windowKeys(const QWidget* window);

// A key as the help writes it: "Shift+Delete", "Page Up", "Enter of the numeric pad".
QString keyName(const QKeySequence& keys);

// What the page does not tell of the window's menu bar (each item's menus, text, text
// after its tab and key) and of its own keys, as "Mode, Translation, ASCII: ASCII" or
// "key: F12"; empty when the page tells all.
QStringList untoldMenusAndKeys(const QMenuBar* bar, const QWidget* window, const HelpPage& page);

// The page the open help window shows ("qvedit.html#keys"), or empty when none is open.
QString shownHelpPage();

}  // namespace qvtest
