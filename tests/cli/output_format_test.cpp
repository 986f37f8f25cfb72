/*
 * Checks the text the command line puts out against exact expected strings: JSON documents,
 * progress lines, tables and filtered terminal text. The JSON tests chain calls on one writer and
 * compare the finished text; the progress tests fill a ProgressState by hand, so no clock is
 * involved. Bytes a device might send are a recurring input: controls and broken UTF-8 have to
 * come out as escapes, question marks or replacement characters. Widths are counted in display
 * columns, not bytes, because a Chinese character takes two columns and three bytes.
 */
#include "cli/json_writer.h"
#include "cli/progress_line.h"
#include "cli/terminal_text.h"
#include "cli/text_table.h"

#include "support/turkish_locale.h"

#include <gtest/gtest.h>

namespace {

TEST(CliJson, EscapesWhatJsonMustAndKeepsUtf8) {
    cli::JsonWriter json;
    // The bytes C2 9B are the control U+009B and have to be escaped, while C2 A0 is the no-break
    // space U+00A0, just past the control range, and stays as it is.
    json.BeginObject()
        .Field("text", std::string("a\"b\\c\nd\te\x01\x7f\xc2\x9b\xc2\xa0"))
        .Field("name", std::string("固件 (/dev/ttyACM0)"))
        .Key("list")
        .BeginArray()
        .Number(-3)
        .Bool(false)
        .Null()
        .BeginObject()
        .EndObject()
        .EndArray()
        .Key("seconds")
        .Seconds(1.5)
        .EndObject();
    // Seconds carry three decimals, so 1.5 reads 1.500, and the finished document ends in a line
    // feed.
    EXPECT_EQ(
        json.Text(),
        "{\"text\":\"a\\\"b\\\\c\\nd\\te\\u0001\\u007f\\u009b\xc2\xa0\",\"name\":\"固件 (/dev/ttyACM0)\","
        "\"list\":[-3,false,null,{}],\"seconds\":1.500}\n");
}

// What is not known is null in every document, never an empty text beside a null elsewhere.
TEST(CliJson, AnEmptyTextIsNull) {
    cli::JsonWriter json;
    json.BeginObject().Key("port").StringOrNull("").Key("serial").StringOrNull("DEVSIM0001").EndObject();
    EXPECT_EQ(json.Text(), "{\"port\":null,\"serial\":\"DEVSIM0001\"}\n");
}

// A device's strings are whatever bytes it sends: the document stays UTF-8.
TEST(CliJson, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    cli::JsonWriter json;
    // FF occurs nowhere in UTF-8, C3 is a lead byte whose continuation is missing, and 9B is a
    // continuation without a lead. Each becomes one U+FFFD (EF BF BD). The space after C3
    // survives: a broken sequence must not swallow the byte that follows it.
    json.BeginObject()
        .Field("product", std::string("VEL\xffMOR \xc3 \x9b"
                                      "[2J"))
        .EndObject();
    EXPECT_EQ(json.Text(), "{\"product\":\"VEL\xef\xbf\xbdMOR \xef\xbf\xbd \xef\xbf\xbd[2J\"}\n");
}

TEST(CliJson, NumbersKeepTheirPointUnderALocaleWithADecimalComma) {
    TurkishLocale locale;
    FWTOOL_REQUIRE_TURKISH_LOCALE(locale);
    cli::JsonWriter json;
    // Printed through the locale this would read 2,250, which JSON takes for two array elements.
    json.BeginArray().Seconds(2.25).EndArray();
    EXPECT_EQ(json.Text(), "[2.250]\n");
    EXPECT_EQ(cli::FormatBytes(1536), "1.5 KiB");
}

TEST(CliProgress, FiguresOfALine) {
    // Units step by 1024: 1023 is still plain bytes without a decimal, 983040 / 1024 gives 960.0
    // KiB, and 1572864 / 1048576 gives 1.5 MiB.
    const struct {
        std::uint64_t bytes;
        const char* text;
    } sizes[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KiB"}, {983040, "960.0 KiB"}, {1572864, "1.5 MiB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(cli::FormatBytes(s.bytes), s.text);
    // Hours appear once there are any: 754 is 12 * 60 + 34, and 3723 is 3600 + 2 * 60 + 3. A
    // negative duration shows as zero.
    EXPECT_EQ(cli::FormatDuration(7.4), "0:07");
    EXPECT_EQ(cli::FormatDuration(754), "12:34");
    EXPECT_EQ(cli::FormatDuration(3723), "1:02:03");
    EXPECT_EQ(cli::FormatDuration(-1), "0:00");

    // 51200 bytes in 5 seconds are 10240 a second, or 10.0 KiB/s, and the 51200 still missing take
    // another 5 seconds at that rate. Half the total is done, so half the bar is filled. At 140
    // columns no part has to be dropped.
    cli::ProgressState state{
        .done = 51200, .total = 102400, .seconds = 5, .timeLeftWord = "%s left", .waitingWord = {}};
    const std::string line = cli::ProgressLine("ttyACM0", state, 140);
    EXPECT_NE(line.find(" 50%"), std::string::npos) << line;
    EXPECT_NE(line.find("50.0 KiB / 100.0 KiB"), std::string::npos) << line;
    EXPECT_NE(line.find("10.0 KiB/s"), std::string::npos) << line;
    EXPECT_NE(line.find("0:05 left"), std::string::npos) << line;
    EXPECT_NE(line.find("[####################....................]"), std::string::npos) << line;

    // A silence says what the tool waits for instead of a rate that no longer holds.
    state.waitingWord = "waiting for the device";
    const std::string waiting = cli::ProgressLine("ttyACM0", state, 140);
    EXPECT_NE(waiting.find("50.0 KiB / 100.0 KiB  waiting for the device"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("left"), std::string::npos) << waiting;
    EXPECT_EQ(waiting.find("/s"), std::string::npos) << waiting;
}

// A live line that wraps cannot be redrawn in place: whatever the width, the language or the label, it fits.
TEST(CliProgress, NeverWiderThanTheTerminal) {
    // The edge cases are a total of zero, which a percentage cannot be divided by, a finished job,
    // a translation that puts the time last, one without a placeholder, and a waiting text in
    // Cyrillic.
    const cli::ProgressState states[] = {
        {.done = 0, .total = 0, .seconds = 0, .timeLeftWord = "%s left", .waitingWord = {}},
        {.done = 983040, .total = 983040, .seconds = 86, .timeLeftWord = "%s left", .waitingWord = {}},
        {.done = 4096, .total = 983040, .seconds = 1, .timeLeftWord = "剩余 %s", .waitingWord = {}},
        {.done = 4096, .total = 983040, .seconds = 1, .timeLeftWord = "no placeholder", .waitingWord = {}},
        {.done = 4096,
         .total = 983040,
         .seconds = 9,
         .timeLeftWord = "%s left",
         .waitingWord = "чека се уређај"},
    };
    for (const auto& state : states) {
        for (const char* label : {"", "ttyACM0", "端口很长的名字端口很长的名字"}) {
            // One column stays free: at 80 columns the line may take 79, and at 1 column it may
            // take none. The long label is 14 characters of two columns each, 28 in all, more than
            // the narrow widths can hold.
            for (int columns = 1; columns <= 120; ++columns) {
                const std::string line = cli::ProgressLine(label, state, columns);
                EXPECT_LE(static_cast<int>(cli::DisplayWidth(line)), std::max(columns - 1, 0))
                    << columns << " columns: " << line;
                // Never cut inside a character.
                EXPECT_FALSE(!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0)
                    << line;
            }
        }
    }
}

TEST(CliTable, ColumnsLineUpAcrossScripts) {
    // The widest first cell has 13 columns and two spaces follow it, so the second column starts
    // after 15. 端口 is 6 bytes but 4 columns wide and therefore gets 11 spaces. The last column is
    // not padded.
    const std::string table = cli::FormatTable({{"Port", "Result"}, {"端口", "ok"}, {"/dev/ttyACM10", "x"}});
    EXPECT_EQ(table, "Port           Result\n"
                     "端口           ok\n"
                     "/dev/ttyACM10  x\n");
}

// Every text the command line writes (messages, results, live lines) passes here; line feeds stay where a
// message has several lines.
TEST(CliTerminalText, ControlsAreShownNotObeyed) {
    // A control becomes one question mark even when it is two bytes long, as C2 9B is; a byte that
    // is not UTF-8 becomes U+FFFD. Carriage returns and tabs are replaced even where line feeds
    // stay. The literals are split after \x9b because a hex escape takes in the hex digits that
    // follow, here the 2.
    const struct {
        const char* raw;
        bool keepLineFeeds;
        const char* shown;
    } cases[] = {
        {"V1.3.0\x1b]0;owned\x07", true, "V1.3.0?]0;owned?"},
        {"line one\nline two\r\n", true, "line one\nline two?\n"},
        {"line one\nline two", false, "line one?line two"},
        {"\xc2\x9b"
         "2J \x9b"
         "2J",
         true,
         "?2J \xef\xbf\xbd"
         "2J"},
        {"tab\there", true, "tab?here"},
        {"固件 é \xc2\xa0", true, "固件 é \xc2\xa0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(cli::TerminalText(c.raw, c.keepLineFeeds), c.shown);
    }
}

// A device names itself: its product string or serial number must not reach the terminal as commands.
TEST(CliTable, ControlCharactersOfACellAreShownNotObeyed) {
    // Inside a cell a line feed is replaced as well, since it would break the row in two.
    const std::string table = cli::FormatTable({{"\x1b]0;owned\x07", "a\rb\nc",
                                                 "\xc2\x9b"
                                                 "2J",
                                                 "ok \xc3\xa9",
                                                 "\x9b"
                                                 "2J"}});
    EXPECT_EQ(table, "?]0;owned?  a?b?c  ?2J  ok \xc3\xa9  \xef\xbf\xbd"
                     "2J\n");
}

} // namespace
