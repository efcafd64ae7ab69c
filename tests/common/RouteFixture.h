/*
 * Builds a three-waypoint route and compares two routes, giving the outcome as text: an empty
 * string for a match, otherwise a short phrase. The macros at the end compare that string with "",
 * so GoogleTest prints the phrase when a check fails. Route-level fields are compared first, then
 * the waypoints in order with their event marks, and the first mismatch ends the search. The wait
 * helper stands apart from these and keeps Qt events flowing until a condition holds.
 */
#pragma once
// Route records for tests: a route that uses every field, and a field-by-field comparison
// (doubles exact, NaN equal to NaN) that names the first difference.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include "common/Deadline.h"
#include "korvel/routes/Route.h"

namespace routetest {

inline bool sameNumber(double a, double b)
{
    // NaN never equals itself under ==, so without the first half a route holding a NaN would
    // differ from its own copy. There is no tolerance: a value changed in its last digit counts as
    // different.
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// QGeoCoordinate's own == ignores the longitude at the poles; this compares all three numbers. A
// coordinate made without an altitude reports NaN for it, which sameNumber accepts on both sides.
inline bool samePosition(const QGeoCoordinate& a, const QGeoCoordinate& b)
{
    return sameNumber(a.latitude(), b.latitude()) && sameNumber(a.longitude(), b.longitude()) &&
           sameNumber(a.altitude(), b.altitude());
}

// Turns a wide string into UTF-8, so that it can be joined to the std::string messages.
inline std::string text(const std::wstring& value)
{
    return QString::fromStdWString(value).toStdString();
}

// Empty when equal; else where they first differ.
inline std::string difference(const Route& a, const Route& b, bool withUid = true)
{
    std::ostringstream out;
    const auto differ = [&](const std::string& what) { out << what; };
    // The else-if chain writes one phrase at most. With `withUid` false the ids are passed over
    // and the comparison goes on from the name.
    if (withUid && a.uid != b.uid)
        differ("uid " + text(a.uid) + " / " + text(b.uid));
    else if (a.name != b.name)
        differ("name " + text(a.name) + " / " + text(b.name));
    else if (a.author != b.author)
        differ("author");
    else if (a.createdTime != b.createdTime || a.changedTime != b.changedTime || a.etd != b.etd)
        differ("times");
    else if (a.version != b.version)
        differ("version");
    else if (a.checkStatus != b.checkStatus)
        differ("checkStatus " + std::to_string(a.checkStatus) + " / " + std::to_string(b.checkStatus));
    else if (a.checkSettings.catzoc != b.checkSettings.catzoc || a.checkSettings.minDist != b.checkSettings.minDist ||
             !sameNumber(a.checkSettings.skp, b.checkSettings.skp) ||
             a.checkSettings.isBouy != b.checkSettings.isBouy ||
             a.checkSettings.checkSettings != b.checkSettings.checkSettings)
        differ("checkSettings");
    else if (a.waypoints.size() != b.waypoints.size())
        differ("waypoint count " + std::to_string(a.waypoints.size()) + " / " + std::to_string(b.waypoints.size()));
    // This return must stay ahead of the loop: past it both routes have the same number of
    // waypoints, so an index bounded by `a` is valid in `b` too.
    if (!out.str().empty())
        return out.str();
    for (size_t i = 0; i < a.waypoints.size(); ++i) {
        const Waypoint& x = a.waypoints[i];
        const Waypoint& y = b.waypoints[i];
        const std::string at = "waypoint " + std::to_string(i) + ": ";
        if (!samePosition(x.position, y.position))
            return at + "position";
        if (x.number != y.number || x.name != y.name)
            return at + "number or name";
        if (!sameNumber(x.turnRadius, y.turnRadius) || !sameNumber(x.plannedSpeed, y.plannedSpeed) ||
            !sameNumber(x.speedScale, y.speedScale) || !sameNumber(x.reserved7, y.reserved7))
            return at + "radius or speeds";
        if (!sameNumber(x.xtdPort, y.xtdPort) || !sameNumber(x.xtdStarboard, y.xtdStarboard))
            return at + "cross-track limits";
        if (x.reserved10 != y.reserved10 || x.isStreamUp != y.isStreamUp || x.legGeometry != y.legGeometry ||
            x.stayTime != y.stayTime)
            return at + "leg values";
        // The counts are compared first because the loop below indexes both lists by the size of
        // the first.
        if (x.eventMarks.size() != y.eventMarks.size())
            return at + "event mark count";
        for (size_t m = 0; m < x.eventMarks.size(); ++m) {
            const RouteEventMark& p = x.eventMarks[m];
            const RouteEventMark& q = y.eventMarks[m];
            if (!samePosition(p.position, q.position) || p.description != q.description ||
                !sameNumber(p.warningDistance, q.warningDistance) || p.warningTime != q.warningTime || p.id != q.id)
                return at + "event mark " + std::to_string(m);
        }
    }
    return {};
}

// Every field away from its default, texts that need care on every way through.
inline Route fullRoute(const std::wstring& uid = L"route-1")
{
    Route route;
    route.uid = uid;
    // Mixes markup characters, non-ASCII letters and a character beyond 16 bits, which UTF-16
    // needs a surrogate pair for.
    route.name = L"Bergen & <Hamburg> Ämter \u5317\u6d77 \U0001F6A2";
    route.author = L"M. \u00d8stby";
    // The three times lie 3600 apart, so a swap of any two shows up as a difference.
    route.createdTime = 1717236000;
    route.changedTime = 1717239600;
    route.etd = 1717243200;
    route.version = 7;
    route.checkStatus = RCS_WarningOrLatitude;
    route.checkSettings.catzoc = 12;
    route.checkSettings.minDist = 370;
    route.checkSettings.skp = 2.5;
    route.checkSettings.isBouy = false;
    route.checkSettings.checkSettings[CAUTION_AREA] = false;
    route.checkSettings.checkSettings[MISCELLANEOUS] = false;
    // The first pair has 13 decimals, so a route written out with fewer digits no longer compares
    // equal.
    const double positions[][2] = {{54.4901234567891, 2.9012345678901}, {54.5, 3.0}, {54.51, 3.1234}};
    // Values change with `i`, so waypoints in the wrong order are noticed: stayTime runs 0, 60,
    // 120, legGeometry 0, 1, 0, and the middle name is empty.
    for (int i = 0; i < 3; ++i) {
        Waypoint wp;
        wp.position = QGeoCoordinate(positions[i][0], positions[i][1]);
        wp.number = static_cast<uint32_t>(i);
        wp.name = i == 1 ? std::wstring() : L"WP \u00e5 & <" + std::to_wstring(i) + L">";
        wp.turnRadius = 0.1 + i * 0.05;
        wp.plannedSpeed = 12.0 + i / 3.0;
        wp.speedScale = 14.5;
        wp.reserved7 = 2.25;
        wp.xtdPort = 0.1;
        wp.xtdStarboard = 0.15 + i * 0.01;
        wp.reserved10 = {1, 2, 3, 4, 5, 6, 7, 255};
        wp.isStreamUp = i == 2;
        wp.legGeometry = i % 2;
        wp.stayTime = 60 * i;
        route.waypoints.push_back(wp);
    }
    RouteEventMark mark;
    mark.position = QGeoCoordinate(54.505, 3.05);
    mark.description = L"Bay entrance \u2693 \"quoted\"";
    mark.warningDistance = 0.5;
    mark.warningTime = 6;
    // The largest unsigned 64-bit value; a detour through a signed integer or a double would not
    // keep it.
    mark.id = 18446744073709551615ull;
    // Only the middle waypoint gets a mark, so the route holds both empty and filled mark lists.
    route.waypoints[1].eventMarks.push_back(mark);
    return route;
}

// Runs the event loop until the condition holds; false after `ms`.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    const int deadline = testsupport::scaled(ms);
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events, and one met by the last round of events still counts. The short sleep
    // keeps the loop from spinning when no events are waiting.
    while (!condition()) {
        if (timer.elapsed() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace routetest

#define EXPECT_SAME_ROUTE(a, b) EXPECT_EQ(::routetest::difference((a), (b)), "")
// For routes whose ids are expected to differ, such as a copy stored under a new one.
#define EXPECT_SAME_ROUTE_BUT_UID(a, b) EXPECT_EQ(::routetest::difference((a), (b), false), "")
