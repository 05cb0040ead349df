#include "RouterPages.h"

#include "PageText.h"
#include "StatusPage.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(RouterUrls, AreThePlainConcatenationsTheRouterExpects) {
    EXPECT_EQ(LoginUrl("admin", "lumko", "192.168.1.1").Text(),
              "http://admin:lumko@192.168.1.1/userRpm/Index.htm");
    EXPECT_EQ(StatusUrl("192.168.1.1").Text(), "http://192.168.1.1/userRpm/StatusRpm.htm");
    EXPECT_EQ(DisconnectUrl("192.168.1.1").Text(),
              "http://192.168.1.1/userRpm/StatusRpm.htm?Disconnect=%B6%CF%20%CF%DF&wan=1");
    EXPECT_EQ(ConnectUrl("10.0.0.138").Text(),
              "http://10.0.0.138/userRpm/StatusRpm.htm?Connect=%C1%AC%20%BD%D3&wan=1");
}

TEST(RouterUrls, CredentialsStayAsTypedAndApartFromTheHost) {
    const PageUrl login = LoginUrl("ad:min", "p@ss:w/rd#?", "192.168.1.1");
    EXPECT_EQ(login.Text(), "http://ad:min:p@ss:w/rd#?@192.168.1.1/userRpm/Index.htm");
    EXPECT_TRUE(login.withCredentials);
    EXPECT_EQ(login.user, "ad:min");
    EXPECT_EQ(login.password, "p@ss:w/rd#?");
    EXPECT_EQ(login.host, "192.168.1.1");
    EXPECT_EQ(login.path, "/userRpm/Index.htm");

    for (const PageUrl& url : {StatusUrl("h"), DisconnectUrl("h"), ConnectUrl("h")}) {
        EXPECT_FALSE(url.withCredentials) << url.Text();
        EXPECT_EQ(url.host, "h");
    }
}

TEST(LoginFailed, FindsTheGbkMarkerAnywhere) {
    EXPECT_EQ(std::string(kLoginFailedMarker), "\xB5\xC7\xC2\xBC\xCA\xA7\xB0\xDC");
    EXPECT_TRUE(LoginFailed("<html>\xB5\xC7\xC2\xBC\xCA\xA7\xB0\xDC</html>"));
    EXPECT_TRUE(LoginFailed("line\r\n\xB5\xC7\xC2\xBC\xCA\xA7\xB0\xDC"));
    EXPECT_FALSE(LoginFailed(""));
    EXPECT_FALSE(LoginFailed("\xB5\xC7\xC2\xBC\xCA\xA7\xB0"));  // cut short
    EXPECT_FALSE(LoginFailed("\xB5\xC7\xC2\xBC\r\n\xCA\xA7\xB0\xDC"));
    EXPECT_FALSE(LoginFailed(StatusPage()));
}

TEST(Refused, IsA401OrThePageWithTheMarkerWhateverItsStatus) {
    const std::string marker = kLoginFailedMarker;
    const struct {
        PageAnswer answer;
        bool refused;
    } rows[] = {
        {{true, 200, "<p>" + marker + "</p>"}, true},  // the router's own refusal page
        {{true, 401, "<p>" + marker + "</p>"}, true},
        {{true, 401, "401 Unauthorized"}, true},  // a bare 401 without the marker
        {{true, 401, ""}, true},
        {{true, 404, marker}, true},
        {{true, 200, StatusPage()}, false},
        {{true, 200, ""}, false},
        {{true, 403, "403 Forbidden"}, false},
        {{true, 500, ""}, false},
        {{false, 0, ""}, false},  // no answer is no refusal
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Refused(row.answer), row.refused) << row.answer.status << " " << row.answer.text;
    }
}

TEST(FieldValue, DropsTheFirstByteAndTheLastTwo) {
    const struct {
        std::string line, value;
    } rows[] = {
        {"\"203.0.113.10\",", "203.0.113.10"},
        {"\" 0.0.0.0 \",", " 0.0.0.0 "},  // no trimming
        {"abcd", "b"},
        {"abc", ""},
        {"a", ""},
        {"", ""},
        {"\"\",", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(FieldValue(row.line), row.value) << row.line;
}

TEST(OnlineTimeText, ReplacesEveryLowerCaseDays) {
    EXPECT_EQ(OnlineTimeText("3 day(s) 04:05:06"), "3 天 04:05:06");
    EXPECT_EQ(OnlineTimeText("day(s)day(s)"), "天天");
    EXPECT_EQ(OnlineTimeText("3 Day(s) 04:05:06"), "3 Day(s) 04:05:06");
    EXPECT_EQ(OnlineTimeText("day(s"), "day(s");
    EXPECT_EQ(OnlineTimeText(""), "");
}

std::map<WanField, std::string> ReadAll(const std::string& page, int* failedIndex = nullptr) {
    std::map<WanField, std::string> shown;
    try {
        ReadWanStatus(SplitLines(page), [&](WanField f, const std::string& t) { shown[f] = t; });
    } catch (const ListIndexError& error) {
        if (!failedIndex) throw;
        *failedIndex = error.index;
    }
    return shown;
}

TEST(ReadWanStatus, ReadsTheSixFieldsFromTheirLines) {
    const auto shown = ReadAll(StatusPage({}, 48));
    EXPECT_EQ(shown.at(WanField::MacAddress), "00-1D-0F-12-34-56");
    EXPECT_EQ(shown.at(WanField::PublicIp), "203.0.113.10");
    EXPECT_EQ(shown.at(WanField::SubnetMask), "255.255.255.0");
    EXPECT_EQ(shown.at(WanField::Gateway), "203.0.113.1");
    EXPECT_EQ(shown.at(WanField::Dns), "203.0.113.53 , 198.51.100.53");
    EXPECT_EQ(shown.at(WanField::OnlineTime), "0 天 00:12:34");
}

TEST(ReadWanStatus, AShortPageShowsTheFieldsBeforeTheGapThenFailsWithItsIndex) {
    const struct {
        int lineCount, failedIndex;
        std::size_t fieldsShown;
    } rows[] = {{0, 36, 0}, {36, 36, 0}, {37, 37, 1}, {38, 39, 2}, {42, 42, 3}, {47, 47, 5}};
    for (const auto& row : rows) {
        const std::string page = row.lineCount ? StatusPage({}, row.lineCount) : std::string();
        int failed = -1;
        EXPECT_EQ(ReadAll(page, &failed).size(), row.fieldsShown) << row.lineCount;
        EXPECT_EQ(failed, row.failedIndex) << row.lineCount;
    }
    EXPECT_STREQ(ListIndexError(36).what(), "List index out of bounds (36)");
}

TEST(IsConnected, OnlyTheExactTextOfNoAddressMeansOffline) {
    EXPECT_FALSE(IsConnected("0.0.0.0"));
    EXPECT_TRUE(IsConnected("0.0.0.0 "));
    EXPECT_TRUE(IsConnected("203.0.113.10"));
    EXPECT_TRUE(IsConnected(""));
}

}  // namespace
