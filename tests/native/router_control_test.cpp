#include "RouterControl.h"

#include "FakeRouterWindow.h"
#include "FakeUpnpGateway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace {

const std::string kLogin = "http://admin:lumko@192.168.1.1/userRpm/Index.htm";
const std::string kStatus = "http://192.168.1.1/userRpm/StatusRpm.htm";
const std::string kDisconnect = "http://192.168.1.1/userRpm/StatusRpm.htm?Disconnect=%B6%CF%20%CF%DF&wan=1";
const std::string kConnect = "http://192.168.1.1/userRpm/StatusRpm.htm?Connect=%C1%AC%20%BD%D3&wan=1";
const char kWrongLogin[] =
    "默认用户名为：admin 默认密码为：lumko\r\n(路由器背面有)\r\n请确认是否更改过用户名密码。";
const char kNoAnswer[] = "无法连接路由器，请检查网关地址。";

using Calls = std::vector<std::string>;

// What the window and the router see, in order.
const char kFetchLogin[] = "fetch /userRpm/Index.htm";
const char kFetchStatus[] = "fetch /userRpm/StatusRpm.htm";
const char kFetchDisconnect[] = "fetch /userRpm/StatusRpm.htm?Disconnect=%B6%CF%20%CF%DF&wan=1";

Calls Sequence(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The six fields of the default status page, in the order they are shown.
Calls ShownFields(std::size_t count = 6) {
    const Calls all = {
        "field MacAddress=00-1D-0F-12-34-56",     "field PublicIp=203.0.113.10",
        "field SubnetMask=255.255.255.0",         "field Gateway=203.0.113.1",
        "field Dns=203.0.113.53 , 198.51.100.53", "field OnlineTime=0 天 00:12:34",
    };
    return Calls(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

const Calls kLoggedIn = {"timer on", "button off", "caption 已登录", "credentials off"};

class RouterControlTest : public testing::Test {
protected:
    FakeRouterWindow window;
    FakeRouterPages router;
    FakeClock clock;
    FakeUpnpGateway gateway;
    RouterControl control{window, router, gateway, clock};

    RouterControlTest() { router.calls = &window.calls; }

    void TickReportingTo(std::vector<std::string>& errors) {
        control.Tick([&](const std::exception& e) { errors.push_back(e.what()); });
    }
    std::size_t CountOf(const std::string& url) const {
        return static_cast<std::size_t>(std::count(router.requests.begin(), router.requests.end(), url));
    }
};

TEST_F(RouterControlTest, LoginShowsTheStatusAndLocksTheCredentials) {
    window.timerEnabled = false;
    control.Login();
    EXPECT_EQ(window.calls,
              Sequence({{"caption 登录", kFetchLogin, kFetchStatus}, ShownFields(), kLoggedIn}));
    EXPECT_EQ(router.requests, (std::vector<std::string>{kLogin, kStatus}));
    EXPECT_TRUE(control.LoggedIn());
    EXPECT_EQ(window.fields[WanField::OnlineTime], "0 天 00:12:34");
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(window.wanCaption, "WAN口状态");  // the login does not judge the link
}

TEST_F(RouterControlTest, RefusedLoginWarnsAndChangesNothingElse) {
    // The marker on a page sent with 200, and a bare 401 without the marker.
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain 401" : "marker page");
        FakeRouterWindow w;
        FakeRouterPages r;
        RouterControl c(w, r, gateway, clock);
        r.calls = &w.calls;
        r.loginAccepted = false;
        if (plain) r.PlainRefusals();
        w.loginCaption = "正在登录";
        c.Login();
        EXPECT_EQ(w.calls, (Calls{"caption 登录", kFetchLogin, "box 用户名或密码不正确"}));
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(w.boxes[0].text, kWrongLogin);
        EXPECT_EQ(w.boxes[0].icon, MessageIcon::Warning);
        EXPECT_FALSE(c.LoggedIn());
        EXPECT_TRUE(w.loginEnabled && w.credentialsEnabled && w.timerEnabled);
        EXPECT_TRUE(w.fields.empty());
    }
}

TEST_F(RouterControlTest, LoginWithoutAnAnswerPutsTheCaptionBackAndChangesNothingElse) {
    router.unreachable = true;
    window.loginCaption = "正在登录";
    window.timerEnabled = false;
    control.Login();
    EXPECT_EQ(window.calls, (Calls{"caption 登录", kFetchLogin, "caption 正在登录", "box 提示"}));
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, kNoAnswer);
    EXPECT_EQ(window.boxes[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(control.LoggedIn());
    EXPECT_FALSE(window.timerEnabled);
    EXPECT_TRUE(window.loginEnabled && window.credentialsEnabled);

    // Logged in, then the router goes quiet: the next login keeps that state too.
    router.unreachable = false;
    control.Login();
    router.unreachable = true;
    window.calls.clear();
    control.Login();
    EXPECT_EQ(window.calls, (Calls{"caption 登录", kFetchLogin, "caption 已登录", "box 提示"}));
    EXPECT_TRUE(control.LoggedIn());
    EXPECT_TRUE(window.timerEnabled);
    EXPECT_FALSE(window.loginEnabled || window.credentialsEnabled);

    // Accepted, but the status page that follows brings no answer, or a short one: abandoned
    // there with one box, and a login that does not fully succeed changes nothing.
    for (const bool shortPage : {false, true}) {
        FakeRouterWindow w;
        FakeRouterPages r;
        RouterControl c(w, r, gateway, clock);
        r.calls = &w.calls;
        if (shortPage) {
            r.statusPage = StatusPage({}, 40);
        } else {
            r.answersLeft = 1;
        }
        w.timerEnabled = false;
        if (shortPage) {
            EXPECT_THROW(c.Login(), ListIndexError);
            EXPECT_TRUE(w.boxes.empty());  // the general error box is the one
        } else {
            c.Login();
            EXPECT_EQ(w.boxes.back().text, kNoAnswer);
        }
        EXPECT_EQ(w.calls.back(), shortPage ? "caption 登录" : "box 提示");
        EXPECT_EQ(w.loginCaption, "登录");
        EXPECT_FALSE(c.LoggedIn());
        EXPECT_FALSE(w.timerEnabled);
        EXPECT_TRUE(w.loginEnabled && w.credentialsEnabled);
        // So no tick polls behind the box.
        r.calls = nullptr;
        r.requests.clear();
        c.Tick([](const std::exception&) {});
        EXPECT_TRUE(r.requests.empty());
    }
}

TEST_F(RouterControlTest, PollStopsEarlyWithoutAutomaticLoginUntilLoggedInWithCredentials) {
    control.Poll();
    EXPECT_TRUE(router.requests.empty());

    control.Login();
    router.requests.clear();
    window.user = "";
    control.Poll();
    window.user = "admin";
    window.password = "";
    control.Poll();
    EXPECT_TRUE(router.requests.empty());

    window.password = "x";
    control.Poll();
    EXPECT_EQ(router.requests, std::vector<std::string>{kStatus});

    FakeRouterWindow fresh;
    fresh.autoLogin = true;
    fresh.user = fresh.password = "";
    RouterControl automatic(fresh, router, gateway, clock);
    router.requests.clear();
    automatic.Poll();
    EXPECT_EQ(router.requests, std::vector<std::string>{kStatus});
    EXPECT_TRUE(automatic.LoggedIn());
}

TEST_F(RouterControlTest, PollShowsTheLinkStateInCaptionAndTrayHint) {
    window.autoLogin = true;
    control.Poll();
    EXPECT_EQ(window.loginCaption, "已登录");
    EXPECT_FALSE(window.loginEnabled);
    EXPECT_TRUE(window.credentialsEnabled);  // only a login locks them
    EXPECT_EQ(window.wanCaption, "WAN口状态(已连上互联网)");
    EXPECT_EQ(window.trayHint, "Pelorin\r公网IP：203.0.113.10\r上网时间：0 天 00:12:34");

    router.statusPage = StatusPage({"00-1D-0F-12-34-56", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0"});
    control.Poll();
    EXPECT_EQ(window.wanCaption, "WAN口状态(未连网)");
    EXPECT_EQ(window.trayHint, "Pelorin\n\r未联网");
    EXPECT_EQ(window.fields[WanField::PublicIp], "0.0.0.0");

    router.statusPage = StatusPage({"m", "0.0.0.0 ", "0.0.0.0", "0.0.0.0", "0.0.0.0", "0"});
    control.Poll();
    EXPECT_EQ(window.wanCaption, "WAN口状态(已连上互联网)");
}

TEST_F(RouterControlTest, RefusedPollLogsInAgainAndResumesOnlyOnSuccess) {
    window.autoLogin = true;
    router.statusRefused = true;
    control.Poll();
    const Calls refusedPoll = {kFetchStatus, "caption 正在登录", "timer off", "caption 登录", kFetchLogin};
    EXPECT_EQ(window.calls, Sequence({refusedPoll, {kFetchStatus}, ShownFields(), kLoggedIn}));
    EXPECT_EQ(router.requests, (std::vector<std::string>{kStatus, kLogin, kStatus}));
    EXPECT_TRUE(window.boxes.empty());

    // A router whose refusal is a bare 401 is met the same way.
    window.calls.clear();
    router.PlainRefusals();
    router.statusRefused = true;
    router.loginAccepted = false;
    control.Poll();
    EXPECT_EQ(window.calls,
              Sequence({refusedPoll, {"box 用户名或密码不正确", "button on", "credentials on"}}));
    EXPECT_FALSE(window.timerEnabled);
    // No longer logged in, and the button says so: it is the way back in.
    EXPECT_FALSE(control.LoggedIn());
    EXPECT_EQ(window.loginCaption, "登录");
    EXPECT_TRUE(window.loginEnabled);
}

TEST_F(RouterControlTest, PollShowsTheStatusThenSendsADueTimedDisconnect) {
    window.autoLogin = window.timedChange = true;
    window.interval = "0";
    control.Poll();
    const Calls expected = Sequence({
        {kFetchStatus, "caption 正在登录"},
        ShownFields(),
        {"button off", "caption 已登录", "wan WAN口状态(已连上互联网)",
         "hint Pelorin\r公网IP：203.0.113.10\r上网时间：0 天 00:12:34", kFetchDisconnect},
    });
    EXPECT_EQ(window.calls, expected);
    EXPECT_TRUE(control.LoggedIn());

    // A timed disconnect the router never got: no box, a line in the history every time, a
    // balloon once in a run, the failure in the window's strip.
    for (int run = 0; run < 2; ++run) {
        window.calls.clear();
        router.answersLeft = 1;
        control.Poll();
        Calls failed = expected;
        failed.push_back("history");
        if (run == 0) failed.push_back("balloon 定时更换IP失败");
        EXPECT_EQ(window.calls, failed);
    }
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(window.history.at(1).result.outcome, ChangeOutcome::Refused);
    EXPECT_EQ(window.strip, "定时更换IP失败：无法连接路由器，请检查网关地址。");
}

TEST_F(RouterControlTest, PollWithoutAnAnswerStopsAtOnceWithOneBox) {
    window.autoLogin = window.timedChange = true;
    window.interval = "0";
    router.unreachable = true;
    std::vector<std::string> errors;
    window.whileBoxOpen = [&] { TickReportingTo(errors); };  // the box's loop delivers a tick
    TickReportingTo(errors);
    EXPECT_EQ(window.calls, (Calls{kFetchStatus, "box 提示"}));
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, kNoAnswer);
    EXPECT_EQ(window.boxes[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(control.LoggedIn());
    EXPECT_TRUE(window.timerEnabled);
    EXPECT_EQ(window.loginCaption, "登录");

    // Once the box is closed, the next tick polls again, silently while the outage lasts.
    TickReportingTo(errors);
    EXPECT_EQ(window.calls, (Calls{kFetchStatus, "box 提示", kFetchStatus}));
}

TEST_F(RouterControlTest, ShortStatusPageFailsWithItsFirstMissingLineAndStopsThePoll) {
    window.autoLogin = true;
    window.timedChange = true;
    window.interval = "0";
    router.statusPage = StatusPage({}, 47);
    std::vector<std::string> errors;
    TickReportingTo(errors);
    EXPECT_EQ(errors, std::vector<std::string>{"List index out of bounds (47)"});
    EXPECT_EQ(window.calls, Sequence({{kFetchStatus, "caption 正在登录"}, ShownFields(5), {"caption 登录"}}));
    EXPECT_TRUE(window.loginEnabled);
    EXPECT_EQ(window.trayHint, "Pelorin");
    EXPECT_EQ(CountOf(kDisconnect), 0u);
    EXPECT_FALSE(control.LoggedIn());
    EXPECT_TRUE(window.timerEnabled);

    EXPECT_THROW(control.Poll(), ListIndexError);  // the poll itself lets it escape

    // An answer with an empty body is the empty page.
    router.statusPage.clear();
    window.calls.clear();
    TickReportingTo(errors);
    EXPECT_EQ(errors.back(), "List index out of bounds (36)");
    EXPECT_EQ(window.calls, (Calls{kFetchStatus, "caption 正在登录", "caption 登录"}));
    EXPECT_TRUE(window.boxes.empty());
}

struct IntervalRow {
    const char* text;
    double waitMinutes;  // first disconnect at this many minutes after switching on
};

TEST_F(RouterControlTest, TimedChangeDisconnectsEveryIntervalCountedFromTheSwitch) {
    const IntervalRow rows[] = {{"10", 10}, {" 5 ", 5}, {"5x", 1}, {"$A", 10}, {"", 1}, {"0", 0}, {"-3", 0}};
    for (const IntervalRow& row : rows) {
        FakeRouterWindow w;
        FakeRouterPages r;
        RouterControl c(w, r, gateway, clock);
        w.autoLogin = w.timedChange = true;
        w.interval = row.text;
        c.TimedChangeSwitched(true);
        const double switchedAt = clock.now;
        EXPECT_EQ(c.LastIpChange(), switchedAt);

        auto disconnects = [&] { return std::count(r.requests.begin(), r.requests.end(), kDisconnect); };
        if (row.waitMinutes > 0) {
            clock.AddMinutes(row.waitMinutes - 0.01);
            c.Poll();
            EXPECT_EQ(disconnects(), 0) << row.text;
            clock.AddMinutes(0.01);
        }
        c.Poll();
        EXPECT_EQ(disconnects(), 1) << row.text;
        EXPECT_EQ(c.LastIpChange(), clock.now) << row.text;
        c.Poll();
        EXPECT_EQ(disconnects(), row.waitMinutes > 0 ? 1 : 2) << row.text;  // 0 or less: every poll
    }
}

TEST_F(RouterControlTest, TimedChangeWaitRestartsWhenSwitchedOffAndOn) {
    window.autoLogin = window.timedChange = true;
    window.interval = "5";
    control.TimedChangeSwitched(true);
    clock.AddMinutes(4);
    control.TimedChangeSwitched(false);  // unchecking keeps the time stamp
    const double switchedOn = control.LastIpChange();
    control.TimedChangeSwitched(true);
    EXPECT_GT(control.LastIpChange(), switchedOn);
    clock.AddMinutes(4);
    control.Poll();
    EXPECT_EQ(CountOf(kDisconnect), 0u);
    clock.AddMinutes(1);
    control.Poll();
    EXPECT_EQ(CountOf(kDisconnect), 1u);

    window.timedChange = false;
    clock.AddMinutes(60);
    control.Poll();
    EXPECT_EQ(CountOf(kDisconnect), 1u);
}

TEST_F(RouterControlTest, RefusedOrFailedPollsNeverSendATimedDisconnect) {
    window.timedChange = true;
    window.interval = "0";
    control.Poll();  // stopped early: not logged in, no automatic login
    window.autoLogin = true;
    router.statusRefused = true;
    router.loginAccepted = false;
    control.Poll();
    EXPECT_EQ(CountOf(kDisconnect), 0u);
}

TEST_F(RouterControlTest, DisconnectAndConnectReportFromTheAnswer) {
    control.Disconnect();
    control.Connect();
    router.statusRefused = true;
    control.Disconnect();
    router.PlainRefusals();
    control.Connect();
    router.unreachable = true;
    control.Disconnect();
    control.Connect();
    EXPECT_EQ(router.requests, (std::vector<std::string>{kDisconnect, kConnect, kDisconnect, kConnect,
                                                         kDisconnect, kConnect}));
    const struct {
        const char* text;
        MessageIcon icon;
    } expected[] = {
        {"成功!", MessageIcon::Information}, {"成功!", MessageIcon::Information},
        {"未登录!", MessageIcon::Warning},   {"未登录!", MessageIcon::Warning},
        {kNoAnswer, MessageIcon::Warning},   {kNoAnswer, MessageIcon::Warning},
    };
    ASSERT_EQ(window.boxes.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(window.boxes[i].text, expected[i].text) << i;
        EXPECT_EQ(window.boxes[i].caption, "提示") << i;
        EXPECT_EQ(window.boxes[i].icon, expected[i].icon) << i;
    }
    EXPECT_FALSE(control.LoggedIn());
}

TEST_F(RouterControlTest, TickMeetingItsOwnOpenBoxDoesNothing) {
    window.autoLogin = true;
    std::vector<std::string> errors;
    router.statusPage = "short";
    control.Tick([&](const std::exception& e) {
        errors.push_back(e.what());
        TickReportingTo(errors);  // the error box's message loop delivers the next tick
        TickReportingTo(errors);
    });
    EXPECT_EQ(errors, std::vector<std::string>{"List index out of bounds (36)"});
    EXPECT_EQ(router.requests.size(), 1u);

    // Once the box is closed, ticks run again.
    TickReportingTo(errors);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(router.requests.size(), 2u);
}

TEST_F(RouterControlTest, TickDuringTheLoginBoxOfTheTickItselfDoesNothing) {
    window.autoLogin = true;
    router.statusRefused = true;
    router.loginAccepted = false;
    window.timerEnabled = true;
    std::vector<std::string> errors;
    window.whileBoxOpen = [&] {
        window.timerEnabled = true;  // even if something switched the timer on again
        TickReportingTo(errors);
    };
    TickReportingTo(errors);
    EXPECT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(router.requests, (std::vector<std::string>{kStatus, kLogin}));
}

TEST_F(RouterControlTest, TicksGoOnWhileABoxOpenedByAButtonIsOpenButOpenNoBox) {
    window.autoLogin = true;
    router.loginAccepted = false;
    router.statusRefused = true;
    std::vector<std::string> errors;
    window.whileBoxOpen = [&] { TickReportingTo(errors); };
    control.Login();  // the button's refusal box; a tick inside it meets a refusal: no login
    EXPECT_EQ(router.requests, (std::vector<std::string>{kLogin, kStatus}));
    EXPECT_EQ(window.boxes.size(), 1u);
    EXPECT_TRUE(window.timerEnabled);

    // Nor a silent router's notice, nor a short page's error.
    for (const bool silent : {true, false}) {
        router.unreachable = silent;
        router.statusRefused = false;
        router.statusPage = "short";
        window.whileBoxOpen = [&] { TickReportingTo(errors); };
        control.Connect();
        EXPECT_EQ(window.boxes.size(), 2u + (silent ? 0 : 1)) << silent;
        EXPECT_EQ(router.requests.back(), kStatus);
    }
    EXPECT_TRUE(errors.empty());
    router.statusPage = StatusPage();

    window.whileBoxOpen = [&] { TickReportingTo(errors); };
    router.statusRefused = false;
    router.loginAccepted = true;
    control.Disconnect();
    EXPECT_EQ(router.requests.back(), kStatus);  // the tick inside the 成功! box polled
}

// A router off for a while, then back: one notice for the whole outage, the window and the
// tip keep what they showed, and the first answer ends it.
TEST_F(RouterControlTest, OneNoticePerOutageTheWindowKeepingItsLastValues) {
    window.autoLogin = true;
    std::vector<std::string> errors;
    TickReportingTo(errors);
    const FakeRouterWindow before = window;
    for (int outage = 0; outage < 2; ++outage) {
        router.unreachable = true;
        window.calls.clear();
        for (int tick = 0; tick < 4; ++tick) TickReportingTo(errors);
        EXPECT_EQ(window.calls, (Calls{kFetchStatus, "box 提示", kFetchStatus, kFetchStatus, kFetchStatus}));
        EXPECT_EQ(window.fields, before.fields);
        EXPECT_EQ(window.trayHint, before.trayHint);
        EXPECT_EQ(window.loginCaption, "已登录");
        router.unreachable = false;
        TickReportingTo(errors);
        EXPECT_EQ(window.calls.back(), "hint " + before.trayHint);
    }
    EXPECT_EQ(window.boxes.size(), 2u);  // the next outage is told anew
    EXPECT_TRUE(errors.empty());
}

// A request waits in the message loop: nothing delivered meanwhile starts another poll, and a
// command run meanwhile (the window stays usable while a poll waits) ends that poll silently.
TEST_F(RouterControlTest, NoTickStartsWhileARequestIsUnderWay) {
    window.autoLogin = true;
    std::vector<std::string> errors;
    router.whileWaiting = [&] { TickReportingTo(errors); };
    control.Login();
    EXPECT_EQ(router.requests, (std::vector<std::string>{kLogin, kStatus}));
    EXPECT_FALSE(control.RequestUnderWay());

    router.whileWaiting = [&] {
        router.whileWaiting = [&] { TickReportingTo(errors); };
        control.Disconnect();
        router.unreachable = true;  // the poll's own answer does not come
    };
    TickReportingTo(errors);
    EXPECT_EQ(router.requests, (std::vector<std::string>{kLogin, kStatus, kStatus, kDisconnect}));

    // So does the login a refused poll runs; polling goes on.
    router.unreachable = false;
    router.statusRefused = true;
    router.requests.clear();
    router.whileWaiting = [&] {
        router.whileWaiting = [&] {
            control.Connect();
            router.unreachable = true;
        };
    };
    TickReportingTo(errors);
    EXPECT_EQ(router.requests, (std::vector<std::string>{kStatus, kLogin, kConnect}));
    EXPECT_TRUE(window.timerEnabled);
    EXPECT_EQ(window.loginCaption, "已登录");
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[0].text, "成功!");
    EXPECT_EQ(window.boxes[1].text, "未登录!");  // the command's own box, not a notice
    EXPECT_TRUE(errors.empty());
}

// Polling comes back by itself, with automatic login on, whatever a login run by a poll met;
// only a refusal waits for the user.
TEST_F(RouterControlTest, PollingRecoversAfterItsLoginGetsNoAnswerOrAShortPage) {
    window.autoLogin = true;
    std::vector<std::string> errors;
    TickReportingTo(errors);
    for (const bool shortPage : {false, true}) {
        SCOPED_TRACE(shortPage ? "short page" : "no answer");
        router.statusRefused = true;
        if (shortPage) {
            router.statusPage = "short";
        } else {
            router.answersLeft = 1;
        }
        TickReportingTo(errors);
        EXPECT_TRUE(window.timerEnabled);
        EXPECT_EQ(window.loginCaption, "已登录");
        EXPECT_EQ(window.boxes.size() + errors.size(), shortPage ? 2u : 1u);
        router.answersLeft = -1;
        router.statusPage = StatusPage();
        router.requests.clear();
        TickReportingTo(errors);
        // The router took the login that met the short page: the next poll is a plain one.
        const std::vector<std::string> recovery = shortPage
                                                      ? std::vector<std::string>{kStatus}
                                                      : std::vector<std::string>{kStatus, kLogin, kStatus};
        EXPECT_EQ(router.requests, recovery);
        EXPECT_EQ(window.loginCaption, "已登录");
        EXPECT_FALSE(window.loginEnabled);
    }
}

// Silent or error pages give way to a gateway (searched once a minute) that never sees a password.
TEST_F(RouterControlTest, AutomaticWayTakesTheGatewayWhenThePagesAreNotThere) {
    window.autoLogin = true;
    router.unreachable = true;
    for (int tick = 0; tick < 3; ++tick) control.Poll();
    EXPECT_EQ(gateway.requests, std::vector<std::string>{"search 192.168.1.1"});
    EXPECT_EQ(window.boxes.size(), 1u);
    clock.AddMinutes(1);
    gateway.present = router.statusRefused = true;
    router.unreachable = false;
    router.refusalStatus = 404;
    router.refusalPage = "Not Found";
    control.Poll();
    EXPECT_TRUE(window.strip == "通过UPnP连接路由器" && control.LoggedIn() && !window.loginEnabled);
    EXPECT_EQ(window.fields[WanField::MacAddress] + window.fields[WanField::Dns], "");
    EXPECT_EQ(window.trayHint, "Pelorin\r公网IP：198.51.100.7\r上网时间：0 天 01:02:03");
    // One SOAP request a poll in steady state: the address every 30 s (two a poll before).
    gateway.requests.clear();
    for (int second = 1; second <= 60; ++second) {
        clock.AddMinutes(1.0 / 60);
        control.Poll();
    }
    EXPECT_EQ(gateway.requests.size(), 62u);
    // A link that changes shows its address at once.
    router.requests.clear();
    gateway.status = "Disconnected";
    gateway.address = "0.0.0.0";
    control.Poll();
    EXPECT_EQ(window.fields[WanField::PublicIp] + " " + window.wanCaption, "0.0.0.0 WAN口状态(未连网)");
    EXPECT_TRUE(router.requests.empty());
    for (const std::string& request : gateway.requests) EXPECT_EQ(request.find("lumko"), std::string::npos);
}

// Pinned to the pages, or a status page of the family answered short: no search, ever; pages
// that are not there: one search a login.
TEST_F(RouterControlTest, PinnedPagesAndShortStatusPagesNeverSearch) {
    gateway.present = window.autoLogin = true;
    window.pinnedWay = RouterWay::Web;
    router.unreachable = true;
    control.Login();
    control.Poll();
    window.pinnedWay = RouterWay::Automatic;
    router.unreachable = false;
    router.statusPage = StatusPage({}, 40);
    EXPECT_THROW(control.Poll(), ListIndexError);
    EXPECT_THROW(control.Login(), ListIndexError);
    EXPECT_TRUE(gateway.requests.empty() && window.strip.empty());

    // Neither page there and no gateway: one search for the whole login, then the page's error.
    router.loginAccepted = gateway.present = false;
    router.statusRefused = true;
    router.refusalStatus = 404;
    router.refusalPage = "Not Found";
    EXPECT_THROW(control.Login(), ListIndexError);
    EXPECT_EQ(gateway.requests, std::vector<std::string>{"search 192.168.1.1"});
}

// A drop the gateway takes is watched to the new address; a fault is one box and no watch.
TEST_F(RouterControlTest, UpnpCommandsAreToldByTheirAnswerAndADropIsWatched) {
    window.pinnedWay = RouterWay::Upnp;
    gateway.present = true;
    control.Login();
    EXPECT_EQ(window.calls, Sequence({{"caption 登录"}, kLoggedIn}));
    control.Poll();
    control.Disconnect();
    control.Connect();
    control.Poll();
    gateway.status = "Connected";
    gateway.address = "198.51.100.99";
    control.Poll();
    gateway.faultCode = 606;
    control.Disconnect();
    gateway.address = "198.51.100.42";
    control.Poll();
    ASSERT_EQ(window.boxes.size(), 3u);
    EXPECT_EQ(window.boxes[1].text, "成功!");
    EXPECT_EQ(window.boxes[2].text + (window.boxes[2].icon == MessageIcon::Warning ? "" : "?"),
              SoapFaultText(606));
    ASSERT_EQ(window.history.size() + window.balloons.size(), 2u);
    const ChangeRecord& record = window.history.at(0);
    EXPECT_TRUE(record.when == clock.now && record.way == RouterWay::Upnp);
    EXPECT_EQ(record.result.oldAddress + " " + record.result.newAddress, "198.51.100.7 198.51.100.99");
    EXPECT_EQ(window.balloons.at(0).caption, "已更换IP");

    // An HTTP error without a UPnP error, a 200 without the action's answer: a fault, no watch.
    // A fault to GetExternalIPAddress is an answer: the status without an address, no box.
    gateway.faultCode = 0;
    using Odd = FakeUpnpGateway::Odd;
    for (const auto& [odd, box] : {std::pair{Odd::NotFound, "路由器拒绝了此操作（HTTP 404）。"},
                                   std::pair{Odd::Page, "路由器的回答无法识别。"}}) {
        gateway.odd = odd;
        control.Disconnect();
        EXPECT_EQ(window.boxes.back().text, box);
    }
    gateway.odd = Odd::ExternalFault;
    clock.AddMinutes(0.5);  // when the address is asked for again
    control.Poll();
    EXPECT_EQ(window.boxes.size(), 5u);
    EXPECT_EQ(window.fields[WanField::PublicIp], "");
    EXPECT_EQ(window.wanCaption, "WAN口状态(已连上互联网)");
    EXPECT_EQ(window.history.size() + window.balloons.size(), 2u);
    EXPECT_EQ(window.strip,
              "已更换IP：198.51.100.7 → 198.51.100.99，用时 0 秒\r\n"
              "公网地址在上级设备（如光猫）上，在此断线重拨不会更换它。\r\n通过UPnP连接路由器");

    // A teardown in progress (707), the link already down (711), an error without detail, no
    // answer in time: watched, never told as refused, sent once (a service found where it was is
    // not asked twice); a router that then never drops is told so a minute on.
    gateway.odd = Odd::None;
    clock.AddMinutes(0.5);
    control.Poll();
    for (const auto& [code, odd, slow, said] : {std::tuple{707, Odd::None, false, "UPnP 错误 707"},
                                                {711, Odd::None, false, "UPnP 错误 711"},
                                                {0, Odd::Bare500, false, "HTTP 500"},
                                                {0, Odd::None, true, "超时未回答"}}) {
        gateway.faultCode = code;
        gateway.odd = odd;
        gateway.slowCommands = slow;
        gateway.requests.clear();
        control.Disconnect();
        EXPECT_EQ(window.boxes.back().text,
                  std::string("已发出断线命令，路由器的回答不明确（") + said + "），正在观察它是否断线。");
        EXPECT_EQ(std::count_if(
                      gateway.requests.begin(), gateway.requests.end(),
                      [](const std::string& request) { return request.rfind("ForceTermination", 0) == 0; }),
                  1)
            << said;
    }
    gateway.slowCommands = false;
    for (int second = 0; second <= 60; ++second) {
        clock.AddMinutes(1.0 / 60);
        control.Poll();
    }
    EXPECT_EQ(window.balloons.back().caption, "路由器没有断线");
    EXPECT_EQ(window.strip.substr(0, window.strip.find('\r')),
              "路由器没有断线：" + window.balloons.back().text);
}

// A gateway that restarts (silent for 15 s, back on another port with another address): one
// notice; searched for again after three silent polls, at most every 10 s, and shown again.
TEST_F(RouterControlTest, AGatewayThatRestartsOnAnotherPortIsFoundAgain) {
    window.pinnedWay = RouterWay::Upnp;
    window.autoLogin = gateway.present = gateway.silent = true;
    control.Poll();
    gateway.silent = false;
    clock.AddMinutes(0.5);
    control.Poll();  // the first search was not answered: no other for a minute
    EXPECT_EQ(gateway.requests.size(), 1u);
    clock.AddMinutes(0.5);
    control.Poll();  // found
    gateway.silent = true;
    gateway.requests.clear();
    window.boxes.clear();
    std::vector<int> searches;
    for (int second = 1; second <= 30; ++second) {
        if (second == 16) {
            gateway.silent = false;
            gateway.port = 5001;
            gateway.address = "198.51.100.8";
        }
        clock.AddMinutes(1.0 / 60);
        control.Poll();
        for (const std::string& request : gateway.requests)
            if (request.rfind("search", 0) == 0) searches.push_back(second);
        gateway.requests.clear();
    }
    EXPECT_EQ(searches, (std::vector<int>{10, 20}));
    EXPECT_EQ(window.fields[WanField::PublicIp], "198.51.100.8");
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, "无法连接路由器，请检查网关地址。");
    // Restarted again between two polls: the command meets the old port's silence, finds the
    // service anew and is taken there.
    gateway.port = 5002;
    control.Connect();
    EXPECT_EQ(window.boxes.back().text, "成功!");
    // A disconnect to a gateway no search finds: told so, nothing watched.
    gateway.silent = true;
    control.Disconnect();
    EXPECT_EQ(window.boxes.back().text + window.strip, "无法连接路由器，请检查网关地址。通过UPnP连接路由器");
    gateway.silent = false;

    // "重连" asks for nothing to be watched: no balloon a minute on.
    control.Connect();
    for (int second = 1; second <= 61; ++second) {
        clock.AddMinutes(1.0 / 60);
        control.Poll();
    }
    EXPECT_TRUE(window.balloons.empty());

    // Gone for good after a drop: searched for, and the watch still ends at 60 s.
    control.Disconnect();
    gateway.silent = true;
    for (int second = 1; second <= 61; ++second) {
        clock.AddMinutes(1.0 / 60);
        control.Poll();
    }
    EXPECT_EQ(window.balloons.at(0).caption, "路由器未重新拨号");
}

// The gateway silent, another host's gateway alone answering: taken, and the strip names it.
TEST_F(RouterControlTest, AGatewayAtAnotherHostIsNamedInTheStrip) {
    window.pinnedWay = RouterWay::Upnp;
    gateway.otherHosts = {"192.168.1.3"};
    control.Login();
    EXPECT_EQ(window.strip, "通过UPnP连接路由器（192.168.1.3）");
}

// A timed drop, never redialled: dials at 10, 25 and 45 s, a balloon at 60 s, no box. The pages' alike.
TEST_F(RouterControlTest, ATimedOrUnansweredChangeEndsInOneBalloon) {
    window.pinnedWay = RouterWay::Upnp;
    window.autoLogin = window.timedChange = gateway.present = true;
    window.interval = "2";
    control.TimedChangeSwitched(true);
    clock.AddMinutes(2);
    control.Poll();
    std::vector<std::string> seen;  // beyond the poll's own two requests: the second, the last request
    for (int second = 1; second <= 60; ++second) {
        clock.AddMinutes(1.0 / 60);
        const std::size_t before = gateway.requests.size() + window.balloons.size();
        control.Poll();
        const std::string& last = gateway.requests.back();
        if (gateway.requests.size() + window.balloons.size() != before + 2)
            seen.push_back(std::to_string(second) + " " + last.substr(0, last.find(' ')));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"10 RequestConnection", "25 RequestConnection",
                                              "45 RequestConnection", "60 GetExternalIPAddress"}));
    EXPECT_EQ(window.balloons.at(0).caption, "路由器未重新拨号");
    EXPECT_TRUE(window.boxes.empty());

    window.pinnedWay = RouterWay::Web;
    control.Poll();
    control.Disconnect();
    router.statusPage = StatusPage(WanValues{"m", "203.0.113.99"});
    control.Poll();
    ASSERT_EQ(window.balloons.size(), 2u);
    EXPECT_EQ(window.balloons[1].text.find("203.0.113.10 → 203.0.113.99"), 0u);
    EXPECT_EQ(window.history.at(1).way, RouterWay::Web);
}

// The PC's dial-up entries, "VPN" online with the status given, or none when it has no address.
struct FakeDialupLine : DialupLine {
    DialStatus status;
    std::uint32_t dialError = 0;
    int dials = 0;
    bool Available() override { return true; }
    std::vector<std::string> Entries() override { return {"宽带连接", "VPN"}; }
    std::vector<std::string> Connected() override {
        return status.address.empty() ? std::vector<std::string>{} : std::vector<std::string>{"VPN"};
    }
    DialStatus Status(const std::string&) override { return status; }
    void HangUp(const std::string&) override { status = {}; }
    std::uint32_t Dial(const std::string&) override { return ++dials, dialError; }
    void AbandonDial() override {}
};

TEST_F(RouterControlTest, ADialupConnectionUpIsTheWayAndItsUnattendedFailuresAreBalloons) {
    FakeDialupLine line;
    RouterControl pc{window, router, gateway, clock, nullptr, &line};
    window.autoLogin = true;
    window.interval = "0";  // due at every poll, once switched on
    line.status = {true, "198.51.100.7", 61, "255.255.255.255", "", "198.51.100.1"};
    pc.Poll();
    EXPECT_TRUE(router.requests.empty());  // read from Windows, nothing asked of the router
    EXPECT_EQ(window.fields[WanField::Dns], "198.51.100.1");
    EXPECT_EQ(window.strip, "通过本机拨号连接（VPN）");
    // The timer's dials refused, at once and later: balloons, one of each kind, never a box.
    window.timedChange = true;
    line.dialError = 691;
    pc.Poll();
    pc.Poll();
    line.dialError = 0;
    pc.Poll();
    pc.DialProgressed({true, 678});
    ASSERT_EQ(window.balloons.size(), 2u);
    EXPECT_EQ(window.balloons[0].caption + window.balloons[0].text,
              "定时更换IP失败拨号失败（错误 691）：运营商拒绝了用户名或密码。");
    EXPECT_EQ(window.balloons[1].text.rfind("拨号失败（错误 678）", 0), 0u);
    EXPECT_TRUE(window.boxes.empty());
    ASSERT_EQ(window.history.size(), 3u);
    EXPECT_EQ(window.history[2].way, RouterWay::Dialup);
    EXPECT_EQ(window.history[2].result.outcome, ChangeOutcome::NotDialled);
    EXPECT_EQ(line.dials, 3);
    // Once the router's pages have answered, a dial-up connection coming up changes nothing.
    FakeDialupLine later;
    RouterControl web{window, router, gateway, clock, nullptr, &later};
    window.timedChange = false;
    web.Poll();
    later.status = line.status;
    web.Poll();
    EXPECT_EQ(CountOf(kStatus), 2u);
}

// Echo services answering their address as JSON, or nothing when they have none.
struct FakeEcho : EchoFetcher {
    std::map<std::string, std::string> addresses;
    Calls asked;
    std::function<void()> whileWaiting;
    FakeClock* slowFor = nullptr;  // each request takes 5 s on it
    PageAnswer FetchEcho(const std::string& url) override {
        asked.push_back(url);
        if (whileWaiting) std::exchange(whileWaiting, nullptr)();
        if (slowFor) slowFor->AddMinutes(5.0 / 60);
        if (addresses[url].empty()) return {};
        return {true, 200, "{\"ip\":\"" + addresses[url] + "\"}"};
    }
};

TEST_F(RouterControlTest, TheAddressTheWorldSeesJudgesAChange) {
    FakeEcho echo;
    RouterControl checked(window, router, gateway, clock, &echo);
    window.echoServices = {"http://a/", "http://b/"};
    window.ipv6Prefix = "2001:db8:1:1::/64";
    echo.addresses["http://b/"] = "203.0.113.10";
    const auto tick = [&] {
        clock.AddMinutes(1.0 / 60);
        checked.Tick([](const std::exception&) {});
    };
    const auto redial = [&](const char* address, const char* prefix = "2001:db8:1:2::/64") {
        checked.Disconnect();
        window.ipv6Prefix = prefix;
        router.statusPage = StatusPage(WanValues{"m", address});
        tick();
    };
    checked.Login();
    echo.whileWaiting = tick;  // the check after the poll: "a" fails and rests; a tick meanwhile polls
    tick();
    EXPECT_EQ(echo.asked, (Calls{"http://a/", "http://b/"}));
    EXPECT_EQ(CountOf(kStatus), 3u);

    // Judged by the world's address, the IPv6 prefix beside it.
    echo.addresses["http://b/"] = "203.0.113.99";
    redial("203.0.113.99");
    ASSERT_EQ(window.history.size(), 1u);
    EXPECT_EQ(window.balloons.back().text,
              "外部所见：203.0.113.10 → 203.0.113.99，用时 1 秒；IPv6 前缀已更换");

    // Carrier-grade NAT: the router's address changes by itself to a shared one, checked a
    // minute after the last; a redial brings the router a new one, the world the same.
    echo.addresses["http://b/"] = "198.51.100.200";
    router.statusPage = StatusPage(WanValues{"m", "100.64.7.1"});
    tick();  // the world's address seen with the router's last is not told with its new one
    EXPECT_EQ(window.strip.substr(window.strip.find("\r\n") + 2),
              "运营商共享公网地址（CGNAT），重拨后外部所见地址可能不变。");
    for (int second = 1; second < 60; ++second) tick();
    EXPECT_EQ(window.strip.substr(window.strip.find("\r\n") + 2),
              "运营商共享公网地址（CGNAT）：外部所见 198.51.100.200，重拨后可能不变。");
    redial("100.64.7.2");
    EXPECT_EQ(window.balloons.back().caption, "IP未变");
    EXPECT_EQ(window.balloons.back().text.find("外部所见仍是 198.51.100.200（用时 1 秒）。运营商共享"), 0u);

    // No echo answers: judged by the router, saying so; "a" rests, a silent "b" leaves no time for "c".
    echo.addresses["http://b/"] = "";
    echo.asked.clear();
    window.echoServices.push_back("http://c/");
    echo.slowFor = &clock;
    redial("203.0.113.5");
    echo.slowFor = nullptr;
    EXPECT_EQ(echo.asked, (Calls{"http://b/"}));
    EXPECT_EQ(window.balloons.back().text.find("路由器所报：100.64.7.2 → 203.0.113.5"), 0u);
    // A failure during a change is the link's: "b" does not rest.
    router.statusPage = StatusPage(WanValues{"m", "203.0.113.6"});
    for (int second = 0; second < 61; ++second) tick();
    EXPECT_EQ(echo.asked, (Calls{"http://b/", "http://b/", "http://c/"}));
}

}  // namespace
