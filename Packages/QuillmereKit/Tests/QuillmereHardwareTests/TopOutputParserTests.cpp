#include "QuillmereHardware/TopOutputParser.h"

#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Row = TopOutputParser::Row;

namespace {

QStringList fixtureLines(const QString& name)
{
    return QString::fromUtf8(test::readFile(test::fixturePath("TopOutputParser/" + name))).split('\n');
}

// What the parser hands out while reading lines: the index of the line that
// completed each sample, and its rows.
struct Emission {
    int line;
    std::vector<Row> rows;
    friend bool operator==(const Emission&, const Emission&) = default;
};

std::vector<Emission> feedAll(TopOutputParser& parser, const QStringList& lines)
{
    std::vector<Emission> emissions;
    for (int i = 0; i < lines.size(); ++i) {
        if (auto rows = parser.feed(lines[i]))
            emissions.push_back({i, *rows});
    }
    return emissions;
}

// A parser that has seen two headers without a total, so that its rows gather
// without being handed out.
TopOutputParser gathering(double impossible = 1600)
{
    TopOutputParser parser(impossible);
    parser.feed(u"Processes:");
    parser.feed(u"Processes:");
    return parser;
}

// Sets LC_NUMERIC to a locale whose decimal separator is a comma, built for
// the test from a minimal definition, and puts the old one back at the end.
class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        test::writeFile(m_folder.filePath("comma.def"),
                        "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
        // -c writes the locale although the definition leaves the other categories out.
        QProcess::execute("localedef", {"-c", "-i", m_folder.filePath("comma.def"), "-f", "ANSI_X3.4-1968",
                                        m_folder.filePath("xx_COMMA")});
        m_saved = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray savedPath = qgetenv("LOCPATH");
        qputenv("LOCPATH", QFile::encodeName(m_folder.path()));
        m_active = std::setlocale(LC_NUMERIC, "xx_COMMA") != nullptr;
        if (savedPath.isNull())
            qunsetenv("LOCPATH");
        else
            qputenv("LOCPATH", savedPath);
    }
    ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    bool isActive() const { return m_active; }

private:
    QTemporaryDir m_folder;
    std::string m_saved;
    bool m_active = false;
};

} // namespace

TEST(TopOutputParser, AFreshParserHasSeenNothing)
{
    const TopOutputParser parser(1600);
    EXPECT_EQ(parser.samplesStarted(), 0);
    EXPECT_TRUE(parser.rows().empty());
    EXPECT_EQ(parser.expected(), std::nullopt);
    EXPECT_FALSE(parser.emitted());
}

TEST(TopOutputParser, HandsOutTheSecondSampleAtItsRowCountAndNeverTheFirst)
{
    const QStringList lines = fixtureLines("two-samples.txt");
    TopOutputParser parser(1600);
    const auto emissions = feedAll(parser, lines);

    const std::vector<Row> second {{81622, 12.6, 1.6}, {402, 6.8, 7.9}, {1187, 4.2, 5.0}, {0, 3.1, 4.6}};
    const int lastRow = static_cast<int>(lines.lastIndexOf("0      3.1  4.6"));
    EXPECT_EQ(emissions, (std::vector<Emission> {{lastRow, second}}));
    EXPECT_EQ(parser.samplesStarted(), 2);
    EXPECT_EQ(parser.expected(), 4);
    EXPECT_TRUE(parser.emitted());
}

TEST(TopOutputParser, ASampleShortOfItsTotalIsHandedOutWhenTheNextHeaderArrives)
{
    const QStringList lines = fixtureLines("short-sample-stream.txt");
    TopOutputParser parser(1600);
    const auto emissions = feedAll(parser, lines);

    const int thirdHeader = static_cast<int>(lines.lastIndexOf(QRegularExpression("Processes: .*")));
    const int lastRow = static_cast<int>(lines.lastIndexOf("0      2.9  4.4"));
    // The second sample announced 5 processes and gave 3 rows (one line was cut
    // short); the third is complete at its 3 rows.
    const std::vector<Emission> expected {
        {thirdHeader, {{402, 6.8, 7.9}, {1187, 4.2, 5.0}, {0, 3.1, 4.6}}},
        {lastRow, {{402, 7.0, 8.1}, {1187, 4.4, 5.2}, {0, 2.9, 4.4}}},
    };
    EXPECT_EQ(emissions, expected);
}

TEST(TopOutputParser, AtTheEndOfAShortRunTheRowsGatheredAreLeft)
{
    // A one-shot run whose second sample ends early: nothing is handed out, and
    // the rows of the last sample are there for the caller to take.
    QStringList lines = fixtureLines("short-sample-stream.txt");
    lines = lines.mid(0, static_cast<int>(lines.lastIndexOf(QRegularExpression("Processes: .*"))));
    TopOutputParser parser(1600);
    EXPECT_TRUE(feedAll(parser, lines).empty());
    EXPECT_EQ(parser.samplesStarted(), 2);
    EXPECT_EQ(parser.expected(), 5);
    EXPECT_FALSE(parser.emitted());
    EXPECT_EQ(parser.rows(), (std::vector<Row> {{402, 6.8, 7.9}, {1187, 4.2, 5.0}, {0, 3.1, 4.6}}));
}

TEST(TopOutputParser, ASampleIsHandedOutOnce)
{
    TopOutputParser parser(1600);
    parser.feed(u"Processes: 1 total");
    parser.feed(u"7 0.0 0.0");
    parser.feed(u"Processes: 1 total");
    EXPECT_EQ(parser.feed(u"7 1.0 2.0"), (std::vector<Row> {{7, 1.0, 2.0}}));
    // A stray row past the total, then the next header: the sample stays handed out.
    EXPECT_EQ(parser.feed(u"8 1.0 2.0"), std::nullopt);
    EXPECT_EQ(parser.feed(u"Processes: 1 total"), std::nullopt);
    EXPECT_EQ(parser.samplesStarted(), 3);
    EXPECT_TRUE(parser.rows().empty());
}

TEST(TopOutputParser, TheTotalIsTheHeadersSecondWord)
{
    struct Case {
        const char16_t* header;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {u"Processes: 488 total, 2 running, 486 sleeping, 2778 threads ", 488},
        {u"Processes:  16 total", 16},
        {u"Processes:", std::nullopt},
        {u"Processes: many total", std::nullopt},
        {u"Processes: 12, total", std::nullopt},
        {u"Processes:\t12 total", std::nullopt}, // words are split at spaces only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.header).toStdString());
        TopOutputParser parser(1600);
        EXPECT_EQ(parser.feed(c.header), std::nullopt);
        EXPECT_EQ(parser.expected(), c.expected);
        EXPECT_EQ(parser.samplesStarted(), 1);
    }
}

TEST(TopOutputParser, ReadsRowsAndPassesOverEverythingElse)
{
    struct Case {
        const char16_t* line;
        std::optional<Row> row;
    };
    const Case cases[] = {
        {u"81622  12.6 1.6", Row {81622, 12.6, 1.6}},
        {u"  42\t1.0   2.5  ", Row {42, 1.0, 2.5}},
        {u"50300 12.9 26.6 firefox 278", Row {50300, 12.9, 26.6}},
        {u"0      3.1  4.6", Row {0, 3.1, 4.6}},
        // On an 8-processor machine 1600 is the most a figure can be.
        {u"7 1600 1600", Row {7, 1600, 1600}},
        {u"7 1700 3.0", Row {7, 0, 0}},
        {u"7 3.0 1600.1", Row {7, 0, 0}},
        {u"7 nan 3.0", Row {7, 0, 0}},
        {u"7 1e999 3.0", Row {7, 0, 0}},
        {u"PID    %CPU POWER", std::nullopt},
        {u"Load Avg: 1.97, 2.65, 2.87 ", std::nullopt},
        {u"CPU usage: 2.67% user, 4.45% sys, 92.86% idle ", std::nullopt},
        {u"2026/12/15 14:05:00", std::nullopt},
        {u"Networks: packets: 121606220/110G in, 104230337/47G out.", std::nullopt},
        {u"", std::nullopt},
        {u"1203   12.4", std::nullopt},
        {u"12.5 1.0 2.0", std::nullopt},
        {u"2147483648 1.0 2.0", std::nullopt},
        {u"7 12,5 2.0", std::nullopt},
        {u"7 12.5% 2.0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        TopOutputParser parser = gathering();
        EXPECT_EQ(parser.feed(c.line), std::nullopt);
        EXPECT_EQ(parser.rows(), c.row ? std::vector<Row> {*c.row} : std::vector<Row> {});
    }
}

TEST(TopOutputParser, ImpossibleIsTwoHundredPerActiveProcessor)
{
    struct Case {
        long processors;
        double limit;
    };
    // sysconf answers -1 when it cannot tell.
    const Case cases[] = {{-1, 200}, {0, 200}, {1, 200}, {8, 1600}, {10, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processors);
        EXPECT_EQ(TopOutputParser::impossibleFor(c.processors), c.limit);
    }
    EXPECT_GE(TopOutputParser::impossible(), 200);
}

TEST(TopOutputParser, ReadsNumbersTheSameWhateverTheProcessLocale)
{
    CommaDecimalLocale comma;
    ASSERT_TRUE(comma.isActive()) << "localedef could not build a test locale";
    // The locale really reads a decimal point differently now.
    ASSERT_EQ(std::strtod("12.5", nullptr), 12.0);

    TopOutputParser parser = gathering();
    parser.feed(u"81622  12.5 3.25");
    parser.feed(u"81623  12,5 3,25");
    EXPECT_EQ(parser.rows(), (std::vector<Row> {{81622, 12.5, 3.25}}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
