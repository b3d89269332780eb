// Reading persistent objects from XML: values by property name, "." decimals under
// any locale, nested objects, collections, string lists and single-precision arrays,
// the root-name check and the errors. Well-formedness agrees with xmllint.
#include "document/XmlPersistent.h"
#include "foundation/DynamicArrays.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/stream/TypInfo.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace kx::test {

// The empty-element check expects xmOff, the first value, while a new TXmlTarget starts at xmAuto
// and the full document sets xmManual, so each outcome can be told apart.
KX_ENUM(TXmlMode, xmOff, xmAuto, xmManual)

class TXmlPoint : public TPersistent {
    KX_STREAMED_CLASS(TXmlPoint)
public:
    double X = 0, Y = 0;
};
class TXmlCurve : public TPersistent {
    KX_STREAMED_CLASS(TXmlCurve)
public:
    QString Title;
    TCollectionOf<TXmlPoint> Points;
};
// One field for each kind of property the tests read: floats, 32- and 64-bit integers, a boolean,
// an enum, a set, a character, a string, a nested object, a string list and a single-precision
// array.
class TXmlTarget : public TPersistent {
    KX_STREAMED_CLASS(TXmlTarget)
public:
    // Singles is a pointer, so the constructor gives it an array before anything is loaded.
    TXmlTarget() : Singles(std::make_unique<TSingleAr>(1)) {}
    double Power = 0, Efficiency = 0;
    int32_t Count = 0;
    int64_t Big = 0;
    bool Active = false;
    TXmlMode Mode = xmAuto;
    TSet<TXmlMode> Allowed;
    QChar Letter;
    QString Name;
    TXmlCurve Curve;
    QStringList Notes;
    std::unique_ptr<TSingleAr> Singles;
};

KX_DEFINE_PERSISTENT_CLASS(TXmlPoint, TPersistent)
void TXmlPoint::DeclareProperties(TPropertyDecl<TXmlPoint>& p)
{
    p.Prop("X", &TXmlPoint::X);
    p.Prop("Y", &TXmlPoint::Y);
}
KX_DEFINE_PERSISTENT_CLASS(TXmlCurve, TPersistent)
void TXmlCurve::DeclareProperties(TPropertyDecl<TXmlCurve>& p)
{
    p.Prop("Title", &TXmlCurve::Title);
    p.Prop("Points", &TXmlCurve::Points);
}
KX_DEFINE_PERSISTENT_CLASS(TXmlTarget, TPersistent)
void TXmlTarget::DeclareProperties(TPropertyDecl<TXmlTarget>& p)
{
    // These names are what the XML elements are matched against, so renaming one means changing
    // the documents in the tests too.
    p.Prop("Power", &TXmlTarget::Power);
    p.Prop("Efficiency", &TXmlTarget::Efficiency);
    p.Prop("Count", &TXmlTarget::Count);
    p.Prop("Big", &TXmlTarget::Big);
    p.Prop("Active", &TXmlTarget::Active);
    p.Prop("Mode", &TXmlTarget::Mode);
    p.Prop("Allowed", &TXmlTarget::Allowed);
    p.Prop("Letter", &TXmlTarget::Letter);
    p.Prop("Name", &TXmlTarget::Name);
    p.Prop("Curve", &TXmlTarget::Curve);
    p.Prop("Notes", &TXmlTarget::Notes);
    p.Prop("Singles", &TXmlTarget::Singles);
}

namespace {

// The format settings outlive a single test. TearDown puts them back even when an assertion has
// ended the test early.
struct XmlReading : ::testing::Test {
    void SetUp() override { Saved = FormatSettings(); }
    void TearDown() override { SetFormatSettings(Saved); }
    TFormatSettings Saved;
};

TEST_F(XmlReading, FloatsUseTheFullStopUnderAnyLocale)
{
    // Danish writes decimals with a comma, so a reader that followed the current settings would
    // fail on "1.5" in the first pass.
    for (const TFormatSettings& fs : {TFormatSettings::DaDK(), TFormatSettings::EnUS()}) {
        SetFormatSettings(fs);
        TXmlTarget t;
        // The lower-case "efficiency" must still find the property Efficiency.
        LoadObjectFromXmlText("<Unit><Power>1.5</Power><efficiency>2</efficiency></Unit>", t, "");
        EXPECT_EQ(t.Power, 1.5);
        EXPECT_EQ(t.Efficiency, 2.0);
        EXPECT_EQ(FormatSettings().DecimalSeparator, fs.DecimalSeparator);
        // The comma is refused even under Danish settings, where it is the local decimal sign.
        EXPECT_THROW(LoadObjectFromXmlText("<Unit><Power>1,5</Power></Unit>", t, ""), EConvertError);
        // An empty float is an error, unlike an empty Count or Mode, which read as zero and xmOff.
        EXPECT_THROW(LoadObjectFromXmlText("<Unit><Power></Power></Unit>", t, ""), EConvertError);
        // Beyond the range or no number: refused, the value stays.
        for (const char* bad : {"1e400", "-1e400", "NaN", "INF"})
            EXPECT_THROW(LoadObjectFromXmlText(QStringLiteral("<Unit><Power>%1</Power></Unit>").arg(bad), t, ""), EConvertError)
                << bad;
        EXPECT_EQ(t.Power, 1.5);
        // Checked again because the loads just before it ended in exceptions, and the settings
        // must survive that path as well.
        EXPECT_EQ(FormatSettings().DecimalSeparator, fs.DecimalSeparator);
    }
}

TEST_F(XmlReading, ValuesObjectsCollectionsListsAndArrays)
{
    TXmlTarget t;
    // One point and one note are present beforehand to show that loading appends: 1 + 3 points
    // make 4, and 1 + 2 notes make 3.
    t.Curve.Points.Add().X = 9;
    t.Notes << "first";
    // The XML declaration must be the very first characters, so it follows the opening parenthesis
    // directly. Big is 5000000000, which does not fit in 32 bits. The children of Points are named
    // Item, P and Any because any element name there makes a new item.
    LoadObjectFromXmlText(QString::fromUtf8(R"(<?xml version="1.0" encoding="UTF-8"?>
<Unit>
  <Count>-42</Count><Big>5000000000</Big><Active>True</Active><Mode>xmManual</Mode>
  <Allowed>[xmOff]</Allowed><Letter>Z</Letter><Name>Kedel &#230;</Name>
  <Curve>
    <Title>Load</Title>
    <Points><Item><X>0.25</X><Y>1</Y></Item><P><X>0.5</X></P><Any><Y>3.75</Y></Any></Points>
  </Curve>
  <Notes><Line>second</Line><Line>third</Line></Notes>
  <Singles><V>0.5</V><V>1.25</V><V>-2</V></Singles>
</Unit>)"),
                          t, "Unit");
    EXPECT_EQ(t.Count, -42);
    EXPECT_EQ(t.Big, 5000000000);
    EXPECT_TRUE(t.Active);
    EXPECT_EQ(t.Mode, xmManual);
    EXPECT_TRUE(t.Allowed.IsEmpty());  // sets are passed over
    EXPECT_EQ(t.Letter, QLatin1Char('Z'));
    EXPECT_EQ(t.Name, QString::fromUtf8("Kedel \u00E6"));
    EXPECT_EQ(t.Curve.Title, "Load");
    ASSERT_EQ(t.Curve.Points.Count(), 4);  // three new items after the one it had
    EXPECT_EQ(t.Curve.Points[0].X, 9);
    EXPECT_EQ(t.Curve.Points[1].X, 0.25);
    EXPECT_EQ(t.Curve.Points[2].X, 0.5);
    EXPECT_EQ(t.Curve.Points[3].Y, 3.75);
    EXPECT_EQ(t.Notes, QStringList({"first", "second", "third"}));
    // A fatal check, since the lines below index up to 2. The values 0.5, 1.25 and -2 are exact in
    // single precision, so they can be compared for equality.
    ASSERT_EQ(t.Singles->Count(), 3);
    EXPECT_EQ(t.Singles->GetItem(1), 1.25f);
    EXPECT_EQ(t.Singles->GetItem(2), -2.0f);

    // Empty elements give value kinds their empty value.
    LoadObjectFromXmlText("<Unit><Count/><Name></Name><Mode/><Active/></Unit>", t, "");
    // The same object still held -42, a name, xmManual and true from the first load, so these
    // results can only come from the empty elements.
    EXPECT_EQ(t.Count, 0);
    EXPECT_EQ(t.Name, "");
    EXPECT_EQ(t.Mode, xmOff);
    EXPECT_FALSE(t.Active);
}

TEST_F(XmlReading, RootNameUnknownPropertiesAndBadValues)
{
    TXmlTarget t;
    EXPECT_THROW(LoadObjectFromXmlText("<Other><Power>3</Power></Other>", t, "Unit"), EAbort);
    // The root name is checked before any property is set, so Power keeps its initial 0.
    EXPECT_EQ(t.Power, 0);
    // Written out instead of using EXPECT_THROW because the message is compared too.
    try {
        LoadObjectFromXmlText("<Unit><Power>3</Power><Colour>1</Colour><Count>2</Count></Unit>", t, "");
        FAIL();
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Property Colour does not exist");
    }
    EXPECT_EQ(t.Power, 3);  // set before the error stays set
    // Elements are applied in document order: Colour stops the load, so the Count after it is
    // never reached.
    EXPECT_EQ(t.Count, 0);
    EXPECT_THROW(LoadObjectFromXmlText("<Unit><Count>abc</Count></Unit>", t, ""), EConvertError);
    // 3000000000 is a valid number but exceeds the 32-bit maximum of 2147483647, hence a range
    // error and not a conversion error.
    EXPECT_THROW(LoadObjectFromXmlText("<Unit><Count>3000000000</Count></Unit>", t, ""), ERangeError);
    EXPECT_THROW(LoadObjectFromXmlText("<Unit><Mode>xmNever</Mode></Unit>", t, ""), EConvertError);
}

// Our parser and xmllint agree on what is well-formed.
TEST_F(XmlReading, WellFormednessAgreesWithXmllint)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps.sh)";
    const QString folder = NewTempFolder("xml");
    // No expected results are listed, as xmllint decides each case. The broken ones have a
    // mismatched end tag, a bare ampersand, a second root element and no content at all.
    const char* texts[] = {
        "<Unit><Power>1.5</Power></Unit>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Unit><Name>a &amp; b</Name></Unit>",
        "<Unit><Power>1.5</Unit>",
        "<Unit><Name>a & b</Name></Unit>",
        "<Unit></Unit><Second/>",
        "",
    };
    int n = 0;
    for (const char* text : texts) {
        const QString file = folder + QStringLiteral("/case%1.xml").arg(n++);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closing flushes the text to disk before xmllint, a separate process, opens the file.
        f.close();
        QProcess lint;
        lint.start(xmllint, {"--noout", file});
        ASSERT_TRUE(lint.waitForFinished(test::WaitLimitMs));
        // An exit code means something only after a normal exit; -1 makes a crash count as a
        // rejection.
        const int rc = lint.exitStatus() == QProcess::NormalExit ? lint.exitCode() : -1;
        TXmlTarget t;
        bool ours = true;
        // Only a parse error counts as "not well-formed". Any other exception escapes and fails
        // the test, so the well-formed texts must also hold properties and values that TXmlTarget
        // accepts.
        try {
            LoadObjectFromXmlText(QString::fromUtf8(text), t, "");
        } catch (const EXmlParseError&) {
            ours = false;
        }
        EXPECT_EQ(ours, rc == 0) << text;
    }
}

}  // namespace
}  // namespace kx::test
