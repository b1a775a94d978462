// The chosen EBCDIC code page in the window, in-process (offscreen): the painter draws
// the page's characters (the euro sign and letters of 1141, the brackets of a file made
// in 1047) where the standard table and other pages draw others; Copy puts them on the
// clipboard and Paste stores them; typed national letters and the euro store the bytes
// of the code page charts (and of iconv) while a character the page lacks beeps; the
// command line and Find take the page's letters and fold them; the Mode menu chooses a
// page and Save Modes keeps it; qvedit refuses an unknown "/CP:" and starts with a known one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QValidator>

#include "child_process.h"
#include "converter_bytes.h"
#include "editor/ui/editor_options.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/find_replace_dialog.h"
#include "editor/ui/saved_modes.h"
#include "platform/tone.h"
#include "pm/user_profile.h"
#include "qt_application.h"
#include "test_dirs.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::lineText;
using qvtest::ShownView;

const Tone REFUSED{60, 100};

void usePage(EditorSession& session, uint16_t number) {
    ASSERT_NE(ebcdicPage(number), nullptr) << "the system's converter lacks IBM" << ebcdicPageNumber(number);
    session.display.translation = Translation::Ebcdic;
    session.display.ebcdicPage = number;
}

// Types each character as a key press that carries it, as a keyboard with that key does.
void typeCharacters(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
    }
}

// The cells of a text row as the view draws them, from cell `first` on.
QImage drawnCells(EditorView& view, int row, int first, int count) {
    const GridLayout& layout = view.gridLayout();
    return view.grab()
        .toImage()
        .copy(layout.text.x + first * layout.cell.width, layout.text.y + row * layout.cell.height,
              count * layout.cell.width, layout.cell.height)
        .convertToFormat(QImage::Format_RGB32);
}

// The characters drawn as the view draws a row: one a cell, in its font and colours.
QImage cellsShowing(const EditorView& view, const DisplaySettings& display, const QString& text) {
    const GridLayout& layout = view.gridLayout();
    QPixmap cells(int(text.size()) * layout.cell.width, layout.cell.height);
    cells.fill(QColor::fromRgb(QRgb(colourRgb(display.background))));
    QPainter painter(&cells);
    painter.setFont(view.cellFont());
    painter.setPen(QColor::fromRgb(QRgb(colourRgb(display.foreground))));
    const int ascent = QFontMetrics(view.cellFont()).ascent();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ')) painter.drawText(int(i) * layout.cell.width, ascent, QString(text[i]));
    painter.end();
    return cells.toImage().convertToFormat(QImage::Format_RGB32);
}

// What a row shows under a page: its cells compared with the characters drawn alone.
struct RowCase {
    uint16_t page;
    int row;
    QString shown;
};

TEST(CodePageView, PainterDrawsThePagesCharacters) {
    ASSERT_NE(qvtest::application(), nullptr);
    // The cursor stays on the empty first line, away from the compared cells; an empty
    // line apart, a tall glyph (Ý) cannot reach into the row above.
    ShownView shown({"", std::string("\xC0\x9F\x4A\x00", 4), "", "\xAD\xBD"});
    const RowCase cases[] = {
        {1141, 1, QString::fromUtf8("ä€Ä░")},
        {STANDARD_EBCDIC_PAGE, 1, QString::fromUtf8("{░¢░")},
        {1047, 3, QStringLiteral("[]")},
        {37, 3, QString::fromUtf8("Ý¨")},
    };
    for (const RowCase& c : cases) {
        usePage(shown.session, c.page);
        EXPECT_EQ(drawnCells(*shown.view, c.row, 0, int(c.shown.size())),
                  cellsShowing(*shown.view, shown.session.display, c.shown))
            << "page " << c.page << " row " << c.row;
    }
    EXPECT_NE(cellsShowing(*shown.view, shown.session.display, QString::fromUtf8("€")),
              cellsShowing(*shown.view, shown.session.display, QString::fromUtf8("░")))
        << "the comparison tells the characters apart";
}

TEST(CodePageView, ClipboardCarriesThePagesCharacters) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown({"\xC0\x9F\x4A", ""});
    usePage(shown.session, 1141);
    shown.session.view.selection = Selection{1, 1, 1, 3};
    QTest::keyClick(shown.view.get(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("ä€Ä"));

    // Text from another program under 277: ø is 0x6A; 277 has no euro sign, which
    // becomes the page's SUB control.
    usePage(shown.session, 277);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("ø€"));
    QTest::keyClick(shown.view.get(), Qt::Key_Down);
    QTest::keyClick(shown.view.get(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(lineText(*shown.session.document, 2), "\x6A\x3F");
    EXPECT_EQ(lineText(*shown.session.document, 1), "\xC0\x9F\x4A");
}

// National letters and the euro sign, as the published code page charts have them.
struct TypedCase {
    uint16_t page;
    const char* typed;  // UTF-8
    uint8_t stored;
};

class TypedUnderPage : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedUnderPage, StoresThePagesByte) {
    ASSERT_NE(qvtest::application(), nullptr);
    const TypedCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    EXPECT_EQ(qvtest::iconvByte(c.page, typed.toStdU32String()[0]), c.stored) << "iconv agrees with the chart";
    ShownView shown({""});
    usePage(shown.session, c.page);
    clearToneLog();
    typeCharacters(shown.view.get(), typed);
    EXPECT_EQ(lineText(*shown.session.document, 1), std::string(1, char(c.stored)));
    EXPECT_TRUE(toneLog().empty());
}

INSTANTIATE_TEST_SUITE_P(CodePageView, TypedUnderPage,
                         testing::Values(TypedCase{273, "ä", 0xC0}, TypedCase{284, "ñ", 0x6A}, TypedCase{277, "ø", 0x6A},
                                         TypedCase{297, "é", 0xC0}, TypedCase{1141, "€", 0x9F}),
                         [](const testing::TestParamInfo<TypedCase>& info) {
                             return "IBM" + ebcdicPageNumber(info.param.page);
                         });

TEST(CodePageView, ACharacterThePageLacksIsRefused) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown({"\xC1"});
    usePage(shown.session, 273);
    clearToneLog();
    typeCharacters(shown.view.get(), QString::fromUtf8("€"));
    EXPECT_EQ(lineText(*shown.session.document, 1), "\xC1");
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
    EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));

    // The standard table keeps storing the substitute for a PC code page letter.
    usePage(shown.session, STANDARD_EBCDIC_PAGE);
    typeCharacters(shown.view.get(), QString::fromUtf8("ä"));
    EXPECT_EQ(lineText(*shown.session.document, 1), "\xB0");
}

// A shown window in line-command mode on its own session.
struct PageWindow {
    PageWindow(const std::vector<std::string>& lines, uint16_t page) {
        qvtest::fillSession(session, lines);
        usePage(session, page);
        window = std::make_unique<EditorWindow>(session);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get(), 2000)) ADD_FAILURE() << "the window was not shown";
    }
    EditorSession session;
    std::unique_ptr<EditorWindow> window;
};

TEST(CodePageView, CommandLineTakesAndFindsThePagesLetters) {
    ASSERT_NE(qvtest::application(), nullptr);
    // Under 277: ø 0x6A, Ø 0x7C.
    PageWindow shown({"abc", "x\x7C"}, 277);
    EditorView* view = shown.window->view();
    view->setWindowMode(WindowMode::LineCommand);
    QTest::keyClick(view, Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::CommandLine);
    clearToneLog();
    typeCharacters(view, QString::fromUtf8("F €ø"));
    EXPECT_EQ(shown.session.command.text, U"F ø") << "277 has no euro sign";
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});

    std::string box;
    qvtest::answerMessageBox(box, QStringLiteral("OK"), 2000);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(box, "Command:|Found on row: 2") << "ø folds to Ø";
    EXPECT_EQ(shown.session.view.cursorColumn, 2);
}

TEST(CodePageView, FindFoldsThePagesLettersAndRefusesOthers) {
    ASSERT_NE(qvtest::application(), nullptr);
    // Under 273: Ä 0x4A, Ö 0xE0, ä 0xC0.
    PageWindow shown({"\xC0", "x\x4A\xE0"}, 273);
    FindMemory memory;
    FindReplaceDialog dialog(shown.window.get(), shown.session, memory, [](bool) {});
    int at = 0;
    QString euro = QString::fromUtf8("a€");
    EXPECT_EQ(dialog.findField()->validator()->validate(euro, at), QValidator::Invalid) << "273 has no euro sign";
    dialog.findField()->setText(QString::fromUtf8("äö"));
    dialog.findButton()->click();
    EXPECT_EQ(dialog.status(), QStringLiteral("Found on row: 2"));
    EXPECT_EQ(shown.session.view.cursorColumn, 2);
    EXPECT_EQ(memory.findText, std::optional<std::u32string>(U"äö"));

    // Remembered while 273 was chosen, the euro sign under 273 finds nothing.
    memory.findText = U"€";
    FindReplaceDialog again(shown.window.get(), shown.session, memory, [](bool) {});
    clearToneLog();
    again.findButton()->click();
    EXPECT_EQ(again.status(), QStringLiteral("Not found below..."));
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
}

QMenu* submenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr && action->text() == title) return action->menu();
    ADD_FAILURE() << "no submenu " << title.toStdString();
    return nullptr;
}

TEST(CodePageView, ModeMenuChoosesAPageAndSaveModesKeepsIt) {
    ASSERT_NE(qvtest::application(), nullptr);
    PageWindow shown({"\xC0"}, STANDARD_EBCDIC_PAGE);
    shown.session.display.translation = Translation::Ascii;
    QMenu* translation = submenu(shown.window->modeMenu(), QStringLiteral("T&ranslation"));
    ASSERT_NE(translation, nullptr);
    QMenu* pages = submenu(translation, QStringLiteral("EBCDIC &code page"));
    ASSERT_NE(pages, nullptr);
    emit pages->aboutToShow();
    ASSERT_EQ(pages->actions().size(), 23) << "the standard table, a separator and 21 pages";
    for (QAction* action : pages->actions()) EXPECT_TRUE(action->isSeparator() || action->isEnabled());

    qvtest::chooseMenuItem(pages, QString::fromUtf8("273  Germany, Austria"));
    EXPECT_EQ(shown.session.display.translation, Translation::Ebcdic) << "a page implies EBCDIC";
    EXPECT_EQ(shown.session.display.ebcdicPage, 273);
    EXPECT_TRUE(qvtest::menuItem(pages, QString::fromUtf8("273  Germany, Austria"))->isChecked());
    EXPECT_FALSE(qvtest::menuItem(pages, QStringLiteral("&Standard table"))->isChecked());
    EXPECT_TRUE(qvtest::menuItem(translation, QStringLiteral("&EBCDIC"))->isChecked());

    qvtest::chooseMenuItem(translation, QStringLiteral("&ASCII"));
    EXPECT_EQ(shown.session.display.translation, Translation::Ascii);
    qvtest::chooseMenuItem(translation, QStringLiteral("&EBCDIC"));
    EXPECT_EQ(shown.session.display.ebcdicPage, 273) << "the page stays chosen";

    qvtest::chooseMenuItem(shown.window->modeMenu(), QStringLiteral("&Save Modes"));
    EXPECT_EQ(readProfileEntry("KVR-QVEDIT", "CodePage"), QByteArray("\x11\x01", 2));
    DisplaySettings next;
    loadSavedModes(next);
    EXPECT_EQ(next.ebcdicPage, 273);
    EXPECT_EQ(next.translation, Translation::Ascii) << "the translation is not saved";
}

// A saved CodePage entry as start-up reads it: only a page that loads is taken.
TEST(CodePageView, StartUpTakesOnlyASoundSavedPage) {
    ASSERT_NE(qvtest::application(), nullptr);
    const struct {
        QByteArray stored;
        uint16_t taken;
    } cases[] = {{QByteArray("\x75\x04", 2), 1141},
                 {QByteArray("\x00\x00", 2), STANDARD_EBCDIC_PAGE},
                 {QByteArray("\xD2\x04", 2), STANDARD_EBCDIC_PAGE},  // 1234: no such page
                 {QByteArray("\x11", 1), STANDARD_EBCDIC_PAGE},
                 {QByteArray("\x11\x01\x00", 3), STANDARD_EBCDIC_PAGE}};
    for (const auto& c : cases) {
        writeProfileEntry("KVR-QVEDIT", "CodePage", c.stored);
        DisplaySettings settings;
        loadSavedModes(settings);
        EXPECT_EQ(settings.ebcdicPage, c.taken) << c.stored.toHex().toStdString();
    }
}

// qvedit itself: an unknown code page is refused before any window, a known one starts.
TEST(CodePageView, QveditRefusesAnUnknownCodePage) {
    const std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", "offscreen"}};
    qvtest::ChildProcess refused;
    ASSERT_TRUE(refused.start({qvtest::binDir() + "/qvedit", "/CP:1234", "data.txt"}, env));
    EXPECT_EQ(refused.wait(30000), 2);
    EXPECT_NE(refused.errors().find("qvedit: /CP:1234: the EBCDIC code page must be one of 037, 273,"),
              std::string::npos)
        << refused.errors();

    qvtest::ChildProcess accepted;  // /NONEW without a file: nothing to edit, a clean end
    ASSERT_TRUE(accepted.start({qvtest::binDir() + "/qvedit", "/cp:1141", "/NONEW"}, env));
    EXPECT_EQ(accepted.wait(30000), 0) << accepted.errors();
    EXPECT_EQ(accepted.errors().find("/CP:"), std::string::npos) << accepted.errors();
}

}  // namespace
}  // namespace qv
