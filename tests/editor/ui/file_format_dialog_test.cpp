// The File Format dialog: what it shows for each kind of format, the enabling and
// checking rules of its controls, the fixed length check with its "Bad Length" box, the
// last five digits rule, and CR alone meaning CR-LF.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "editor/ui/file_format_dialog.h"
#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

// Clicks 4 pixels from the left edge at half the height, where a check box or radio button draws
// its indicator, instead of at QTest's default of the widget's centre.
void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2)); }

// Only the format passed in decides the checked and enabled states; values are filled in even
// where their control is disabled.
TEST(FileFormatDialog, OpensEachKindOfFormatWithItsControls) {
    // A QApplication has to exist before the first widget is built.
    ASSERT_NE(qvtest::application(), nullptr);
    // A default RecordFormat opens as variable length with CR and LF checked. The length entry
    // still shows 80 and the header spin 4, both disabled.
    FileFormatDialog variable("a.txt", RecordFormat{});
    EXPECT_TRUE(variable.variableButton()->isChecked());
    EXPECT_TRUE(variable.crBox()->isChecked());
    EXPECT_TRUE(variable.lfBox()->isChecked());
    EXPECT_FALSE(variable.headerBox()->isChecked());
    EXPECT_FALSE(variable.lengthEntry()->isEnabled());
    EXPECT_FALSE(variable.headerSizeSpin()->isEnabled());
    EXPECT_FALSE(variable.absoluteBox()->isEnabled());
    EXPECT_EQ(variable.lengthEntry()->text(), "80");
    EXPECT_EQ(variable.headerSizeSpin()->value(), 4);

    // For a header format, the first RecordFormat field carries the header size, so the spin shows
    // 2 rather than the default 4.
    FileFormatDialog header("b.dat", RecordFormat{2, false, Delimiter::Header, false});
    EXPECT_TRUE(header.headerBox()->isChecked());
    EXPECT_FALSE(header.lfBox()->isChecked());
    EXPECT_TRUE(header.headerSizeSpin()->isEnabled());
    EXPECT_EQ(header.headerSizeSpin()->value(), 2) << "the document's header size, so OK keeps it";

    // The four fields here are record length, fixed, delimiter and absolute, as the checks on
    // format() further down read them.
    FileFormatDialog fixed("c.dat", RecordFormat{100, true, Delimiter::CrLf, true});
    EXPECT_TRUE(fixed.fixedButton()->isChecked());
    EXPECT_TRUE(fixed.absoluteBox()->isChecked());
    EXPECT_FALSE(fixed.headerBox()->isEnabled());
    EXPECT_FALSE(fixed.crBox()->isEnabled());
    EXPECT_FALSE(fixed.lfBox()->isEnabled());
    EXPECT_FALSE(fixed.lengthEntry()->isEnabled()) << "until Fixed Length is clicked again";
    EXPECT_EQ(fixed.lengthEntry()->text(), "100");
    // OK is taken without any edits, so the disabled entry's "100" must still come back as the
    // record length.
    fixed.accept();
    EXPECT_EQ(fixed.format().recordLength, 100);
}

// Each click goes through the dialog's own click handling, so the rules seen are the ones a user
// meets.
TEST(FileFormatDialog, CheckingRulesOfTheDelimiters) {
    FileFormatDialog dialog("a.txt", RecordFormat{});
    dialog.show();
    click(dialog.headerBox());
    EXPECT_TRUE(dialog.headerBox()->isChecked());
    EXPECT_FALSE(dialog.crBox()->isChecked());
    EXPECT_FALSE(dialog.lfBox()->isChecked());
    EXPECT_TRUE(dialog.headerSizeSpin()->isEnabled());
    // Unchecking Header with neither CR nor LF checked rechecks LF.
    click(dialog.headerBox());
    EXPECT_FALSE(dialog.headerSizeSpin()->isEnabled());
    EXPECT_TRUE(dialog.lfBox()->isChecked()) << "one of the three stays checked";
    click(dialog.headerBox());
    // With Header checked, clicking CR clears Header and also checks LF, so CR is never left on
    // its own.
    click(dialog.crBox());
    EXPECT_FALSE(dialog.headerBox()->isChecked());
    EXPECT_TRUE(dialog.lfBox()->isChecked()) << "CR alone is not a format";
    EXPECT_FALSE(dialog.headerSizeSpin()->isEnabled());

    // Fixed and Variable swap which group is usable: length and Absolute on one side, the three
    // delimiter boxes on the other.
    click(dialog.fixedButton());
    EXPECT_TRUE(dialog.lengthEntry()->isEnabled());
    EXPECT_TRUE(dialog.absoluteBox()->isEnabled());
    EXPECT_FALSE(dialog.crBox()->isEnabled());
    click(dialog.variableButton());
    EXPECT_FALSE(dialog.lengthEntry()->isEnabled());
    EXPECT_FALSE(dialog.absoluteBox()->isEnabled());
    EXPECT_TRUE(dialog.crBox()->isEnabled());
}

// One variable-length OK: the box states to set, and the delimiter and record length expected
// back.
struct VariableCase {
    const char* name;
    bool header, cr, lf;
    int headerSize;
    Delimiter delimiter;
    int recordLength;
};

// The boxes are set directly instead of clicked, so combinations the click rules would not leave,
// such as CR alone, reach accept().
TEST(FileFormatDialog, OkWithVariableLengthPicksTheDelimiter) {
    const VariableCase cases[] = {
        {"CrLf", false, true, true, 4, Delimiter::CrLf, 0},
        {"LfOnly", false, false, true, 4, Delimiter::Lf, 0},
        {"CrAloneIsCrLf", false, true, false, 4, Delimiter::CrLf, 0},
        {"TwoByteHeader", true, false, false, 2, Delimiter::Header, 2},
    };
    for (const VariableCase& c : cases) {
        FileFormatDialog dialog("a.txt", RecordFormat{});
        dialog.headerBox()->setChecked(c.header);
        dialog.crBox()->setChecked(c.cr);
        dialog.lfBox()->setChecked(c.lf);
        // The spin value counts only for Header. In the TwoByteHeader case it returns as record
        // length 2, while CR or LF lines return 0 whatever the spin holds.
        dialog.headerSizeSpin()->setValue(c.headerSize);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        EXPECT_FALSE(dialog.format().fixed) << c.name;
        EXPECT_EQ(dialog.format().delimiter, c.delimiter) << c.name;
        EXPECT_EQ(dialog.format().recordLength, c.recordLength) << c.name;
    }
}

// "Variable Length" chosen for a fixed document, whose delimiter boxes start unchecked:
// OK without checking one keeps the document's own delimiter, never a silent LF.
TEST(FileFormatDialog, VariableLengthWithNoBoxCheckedKeepsTheDocumentsDelimiter) {
    // The expected record length is 0 for CR-LF and LF. For Header it is 4, the spin's default,
    // not the document's 80-byte record length.
    struct Case {
        const char* name;
        RecordFormat format;
        Delimiter delimiter;
        int recordLength;
    };
    const Case cases[] = {
        {"FixedDocument", RecordFormat{100, true, Delimiter::CrLf, true}, Delimiter::CrLf, 0},
        {"FixedFromLfLines", RecordFormat{80, true, Delimiter::Lf, false}, Delimiter::Lf, 0},
        {"FixedFromHeaders", RecordFormat{80, true, Delimiter::Header, false}, Delimiter::Header, 4},
    };
    for (const Case& c : cases) {
        FileFormatDialog dialog("a.dat", c.format);
        dialog.show();
        // Clicking Variable on a fixed document leaves all three boxes unchecked, which the
        // assertion below checks first.
        click(dialog.variableButton());
        ASSERT_FALSE(dialog.crBox()->isChecked() || dialog.lfBox()->isChecked() || dialog.headerBox()->isChecked())
            << c.name;
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        EXPECT_FALSE(dialog.format().fixed) << c.name;
        EXPECT_EQ(dialog.format().delimiter, c.delimiter) << c.name;
        EXPECT_EQ(dialog.format().recordLength, c.recordLength) << c.name;
    }
}

TEST(FileFormatDialog, FixedLengthOutsideTheLimitsShowsBadLengthAndStays) {
    struct Case {
        const char* entry;
        int length;  // 0: refused
    };
    // Valid lengths are 8 to 32760, so 7 and 32761 are refused. Only the last five digits are
    // read: "123456" gives 23456, and "9900080" gives "00080", that is 80.
    const Case cases[] = {{"7", 0}, {"32761", 0}, {"8", 8}, {"32760", 32760}, {"123456", 23456}, {"9900080", 80}};
    for (const Case& c : cases) {
        FileFormatDialog dialog("a.dat", RecordFormat{});
        dialog.show();
        click(dialog.fixedButton());
        // Absolute is checked so that the accepted format can be seen to keep it.
        dialog.absoluteBox()->setChecked(true);
        dialog.lengthEntry()->setText(c.entry);
        QString title, text;
        if (c.length == 0) {
            // The message box is modal and would block accept(), so the handler is installed
            // first. It records the box's title and text, then closes it.
            qvtest::whenModalShown([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                // Any other modal widget is skipped and left alone.
                if (box == nullptr) return;
                title = box->windowTitle();
                text = box->text();
                box->accept();
            });
        }
        dialog.accept();
        if (c.length == 0) {
            EXPECT_EQ(title, "Bad Length") << c.entry;
            EXPECT_EQ(text, "'Fixed Length' must be a \nnumber between 8 and 32760") << c.entry;
            // A refused length leaves the dialog open, so no result or format is read for it.
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open: " << c.entry;
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.entry;
        EXPECT_TRUE(dialog.format().fixed);
        EXPECT_TRUE(dialog.format().absolute);
        EXPECT_EQ(dialog.format().recordLength, c.length) << c.entry;
    }
}

}  // namespace
}  // namespace qv
