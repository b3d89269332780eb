// The network simulation's result file: series by the heading, gaps for "NAN", and the
// messages of a missing file, a time that does not convert and a value that is no number.
#include "providers/files/DataProviderTermisFile.h"

#include "formula/KVCTimeValue.h"
#include "platform/rtl/DateUtils.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(TermisFile, SeriesByTheHeadingAndTheMessagesOfBadFiles)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/result.csv";
    auto write = [&](const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    TDataProviderTermisFile p;
    EXPECT_FALSE(p.Updatable());
    p.SetFilename(file);
    QString emsg;
    EXPECT_FALSE(p.UpdateProviderData(0, 0, emsg));
    EXPECT_EQ(emsg, "Termis file not found");

    write("Time;Step;Supply;Return\n2024-03-05 06:00;1;80.5;NAN\n2024-03-05 07:00:00;2;81;45\n");
    ASSERT_TRUE(p.UpdateProviderData(0, 0, emsg)) << emsg.toStdString();
    EXPECT_TRUE(emsg.isEmpty());
    ASSERT_EQ(p.ProviderItems().Count(), 2);
    const TDateTime six = EncodeDateTime(2024, 3, 5, 6, 0, 0, 0);
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().Times(), (std::vector<double>{six, six + 1 / 24.0}));
    EXPECT_EQ(p.ProviderItems().GetItems(1).TS().Times(), (std::vector<double>{six + 1 / 24.0}));  // the gap
    const uint32_t uid = p.ProviderItems().GetItems(0).UID();

    // A bad file is the update's false with its message; the items keep what they had, also
    // when some lines were read before the fault.
    struct Case {
        const char* Text;
        const char* Message;
    };
    for (const Case& c :
         {Case{"Time;Step;Supply\n05.03.2024 06:00;1;80\n", "Date time convert error"},
          Case{"Time;Step;Supply\n2024-03-05 06:00;1;8o\n", "'8o' is not a valid floating point value"},
          Case{"Time;Step;Supply\n2024-03-05 06:00;1;80;3\n", "Line 2 has more values than the heading names"},
          Case{"Time;Step;Supply\n2024-03-05 08:00;1;80\n2024-03-05 09:00;1;80;3\n",
               "Line 3 has more values than the heading names"}}) {
        write(c.Text);
        EXPECT_FALSE(p.UpdateProviderData(0, 0, emsg));
        EXPECT_EQ(emsg, c.Message);
        EXPECT_EQ(p.ProviderItems().GetItems(0).TS().Times(), (std::vector<double>{six, six + 1 / 24.0})) << c.Text;
    }
    // Items are found again by name and keep their identity.
    EXPECT_EQ(p.ProviderItems().Count(), 2);
    EXPECT_EQ(p.ProviderItems().GetItems(0).UID(), uid);

    p.ReadFromFilename(tmp.path() + "/none.csv");
    EXPECT_EQ(p.Filename(), file);
}

}  // namespace
}  // namespace kx
