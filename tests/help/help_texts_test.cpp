// The help texts against what the programs define, read from the programs' own tables:
// every page is whole (a title, a contents list that names each of its sections, and
// links that lead to pages and sections that exist), the REXX reference (also
// installed as a file of its own) links only within itself, every window function of
// the function package has its section there and every resource type and message box
// keyword and answer appears in it, and the editor's page tells every command of its
// command line (and its short form) in the commands' section and every EBCDIC code page
// it offers. A new function, command, keyword or page without its help fails here.
#include <gtest/gtest.h>

#include <map>

#include "editor/code_page.h"
#include "editor/editor_commands.h"
#include "help_pages.h"
#include "pm/message_box_style.h"
#include "rexx/function_table.h"
#include "rexx/resource_types.h"

namespace {

using qvtest::HelpPage;
using qvtest::pageTells;
using qvtest::readHelpPage;

const QString REXX_PAGE = QStringLiteral("rexx_reference.html");
const QString EDITOR_PAGE = QStringLiteral("qvedit.html");

TEST(HelpPages, EachHasATitleAndAContentsListThatNamesEverySection) {
    const QStringList files = qvtest::helpPageFiles();
    ASSERT_FALSE(files.isEmpty()) << "no help pages in the program";
    for (const QString& file : files) {
        const HelpPage page = readHelpPage(file);
        EXPECT_FALSE(page.title.isEmpty()) << file.toStdString();
        EXPECT_FALSE(page.sections.isEmpty()) << file.toStdString();
        for (const QString& section : page.sections) {
            EXPECT_FALSE(section.isEmpty()) << file.toStdString() << ": a section without an id";
            EXPECT_TRUE(page.contentsLinks.contains(QLatin1Char('#') + section))
                << file.toStdString() << ": the contents list lacks #" << section.toStdString();
        }
    }
}

TEST(HelpPages, EveryLinkLeadsToAPageAndASectionThatExist) {
    std::map<QString, HelpPage> pages;
    for (const QString& file : qvtest::helpPageFiles()) pages[file] = readHelpPage(file);
    for (const auto& [file, page] : pages) {
        for (const QString& link : page.links) {
            const QString target = link.section(QLatin1Char('#'), 0, 0);
            const QString section = link.section(QLatin1Char('#'), 1);
            const auto found = pages.find(target.isEmpty() ? file : target);
            ASSERT_NE(found, pages.end()) << file.toStdString() << ": " << link.toStdString();
            if (!section.isEmpty()) {
                EXPECT_TRUE(found->second.anchors.contains(section)) << file.toStdString() << ": " << link.toStdString();
            }
        }
    }
}

TEST(HelpPages, TheRexxReferenceLinksOnlyWithinItselfSoThatItStandsAloneWhenInstalled) {
    const HelpPage page = readHelpPage(REXX_PAGE);
    ASSERT_FALSE(page.links.isEmpty());
    for (const QString& link : page.links) EXPECT_TRUE(link.startsWith(QLatin1Char('#'))) << link.toStdString();
}

TEST(RexxReference, EveryWindowFunctionHasASectionOfItsOwn) {
    const HelpPage page = readHelpPage(REXX_PAGE);
    for (const qv::rexx::WindowFunction& function : qv::rexx::WINDOW_FUNCTIONS)
        EXPECT_TRUE(page.sections.contains(QLatin1String(function.rexxName))) << function.rexxName;
}

TEST(RexxReference, TellsEveryResourceTypeMessageBoxKeywordAndAnswer) {
    const HelpPage page = readHelpPage(REXX_PAGE);
    for (const char* type : qv::rexx::RESOURCE_TYPES) EXPECT_TRUE(pageTells(page, QLatin1String(type))) << type;
    for (const qv::ButtonKeyword& buttons : qv::BUTTON_KEYWORDS)
        EXPECT_TRUE(pageTells(page, QLatin1String(buttons.keyword))) << buttons.keyword;
    for (int answer = qv::MBID_ERROR; answer <= qv::MBID_ENTER; ++answer) {
        if (answer == qv::MBID_HELP) continue;  // no button set shows a Help button
        const std::string word = qv::messageBoxAnswerWord(answer);
        EXPECT_TRUE(pageTells(page, QString::fromStdString(word))) << word;
    }
}

TEST(EditorHelpTexts, TellsEveryCommandOfTheCommandLineAndItsShortFormInTheCommandsSection) {
    const HelpPage page = readHelpPage(EDITOR_PAGE);
    const QString section = QStringLiteral("commands");
    ASSERT_TRUE(page.sections.contains(section));
    for (const qv::CommandKeyword& command : qv::COMMAND_KEYWORDS) {
        EXPECT_TRUE(qvtest::sectionTellsWord(page, section, QLatin1String(command.name))) << command.name;
        if (command.shortName != nullptr) {
            EXPECT_TRUE(qvtest::sectionTellsWord(page, section, QLatin1String(command.shortName))) << command.shortName;
        }
    }
}

TEST(EditorHelpTexts, TellsEveryEbcdicCodePageTheEditorOffers) {
    const HelpPage page = readHelpPage(EDITOR_PAGE);
    for (const qv::EbcdicPageName& codePage : qv::convertedEbcdicPages()) {
        const QString number = QString::fromStdString(qv::ebcdicPageNumber(codePage.number));
        EXPECT_TRUE(pageTells(page, number + QLatin1Char(' ') + QLatin1String(codePage.region))) << number.toStdString();
    }
}

}  // namespace
