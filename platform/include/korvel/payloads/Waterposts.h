#pragma once
// Records of the water-level data source (events 1–10).
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

struct Credentials
{
    QString address;
    QString login;
    QString password;
};

struct WaterPost
{
    std::wstring id;
    std::wstring name;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
};

struct WaterMark
{
    int64_t time = 0;  // s
    double level = 0;
};

struct WaterMarkInfo
{
    std::wstring postId;
    uint32_t time = 0;  // s
    std::vector<WaterMark> marks;  // oldest first
    double value1 = 0;  // not read by the module
    double value2 = 0;
};

// Connection state of the water-level data source (event 9).
enum class Status : int {
    Connected = 0,
    ConnectionBroken = 1,
    WrongParameters = 2,
    WrongAddress = 3,
    Timeout = 4,
    ConnectionError = 5,
};
