// The route exchange's RRT sentences alone, over a station's links: the information on a sent
// route, monitored with its next waypoint only while the voyage follows it, and the talker.
#include <gtest/gtest.h>

#include "common/ExchangeStation.h"
#include "common/TestSupport.h"
#include "planning/RouteExchangeSentences.h"

// Builds RRT sentences from a route record and reads them back through the NMEA parser, so the
// checks look at parsed fields and not at raw text. The fixture's state object plays the station:
// a test changes its voyage, parameters or SFI, and the sentence builder, which is handed only
// links to that state, must follow on its next call. The sensor configuration is put in place
// before the first sentence is asked for.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::RouteExchangeSentences;
using korvel::ecs::gui::RouteTranserStruct;
using ulvaric::nmea::data::NmeaRRT;

class RouteExchangeSentencesTest : public ::testing::Test
{
protected:
    RouteExchangeSentencesTest() { state->sensorManager->setConfigs({exchangetest::Station::routeSensor("routes-1")}); }

    static std::shared_ptr<Route> route(const std::wstring& name)
    {
        auto r = std::make_shared<Route>();
        r->name = name;
        return r;
    }
    // The information on a record of route Alpha, parsed.
    NmeaRRT information(int version = 1)
    {
        RouteTranserStruct record;
        record.RouteName = L"Alpha";
        record.RouteVersion = version;
        QString sentence;
        EXPECT_TRUE(sentences.information(record, sentence));
        NmeaRRT rrt;
        EXPECT_TRUE(NmeaRRT::parse(sentence.toStdString(), rrt)) << sentence.toStdString();
        return rrt;
    }

    // The order of these three members matters: the links are built from the state and the
    // sentences from the links, so each must be declared after the one it uses.
    std::shared_ptr<exchangetest::StationState> state = std::make_shared<exchangetest::StationState>();
    exchangetest::StationLinks links{state};
    RouteExchangeSentences sentences{links};
};

TEST_F(RouteExchangeSentencesTest, InformationNamesTheMonitoredRouteWithItsNextWaypoint)
{
    struct Case
    {
        const char* what;
        std::wstring voyageRoute;
        QVariant next;
        const char* status;
        const char* waypoint;
    };
    // "Alphabet" begins with "Alpha", so a match on the start of the name would wrongly give M
    // here. A missing or non-integer next waypoint still gives M, with waypoint 0, while a route
    // that is not followed gives an empty waypoint field.
    const Case cases[] = {
        {"the active route", L"Alpha", 3, "M", "3"},
        {"no parameters value", L"Alpha", QVariant(), "M", "0"},
        {"a value that is no integer", L"Alpha", QStringLiteral("x"), "M", "0"},
        {"another route active", L"Alphabet", 3, "A", ""},
        {"no voyage", L"", 3, "A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->voyage.route = c.voyageRoute.empty() ? nullptr : route(c.voyageRoute);
        state->voyage.parameters = std::make_shared<exchangetest::NextWaypoint>(c.next);
        // A negative version has to come through the sentence and the parser unchanged, as the
        // text "-3".
        const NmeaRRT rrt = information(-3);
        EXPECT_EQ(std::string(1, rrt.routeStatus()), c.status);
        EXPECT_EQ(rrt.waypoint(), c.waypoint);
        EXPECT_EQ(rrt.routeVersion(), "-3");
        EXPECT_EQ(rrt.report(), 0);
    }
    state->voyage.parameters = nullptr;
    state->voyage.route = route(L"Alpha");
    EXPECT_EQ(information().waypoint(), "0") << "no parameters at all";
}

TEST_F(RouteExchangeSentencesTest, TalkerIsTheStartOfTheOwnSfi)
{
    // The address is "$" and at most two characters of the SFI: "EI0001" gives "$EI". An SFI
    // shorter than that is neither padded nor refused.
    for (const auto& [sfi, address] : {std::pair<std::string, std::string>{"EI0001", "$EI"}, {"E", "$E"}, {"", "$"}}) {
        state->sensorManager->setSfi(sfi);
        EXPECT_EQ(information().address(), address) << sfi;
    }
}

}  // namespace
