/*
 * Measures how fast the NMEA decoder gets through a synthetic ship's log. The log is built once,
 * outside the timing, as complete lines with their line ends; each iteration then feeds all of
 * them in order to a new decoder. Bytes and lines become throughput rates, and the decoder's own
 * event count is reported beside them, so a change in what it recognises shows up next to the
 * time.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nmea/NmeaDecoder.h"

namespace {

using sim::withChecksum;

// About 1 MB of log: one block per second of a ship under way, with the mix of a bridge
// (navigation, heading at 5 Hz, depth, log, wind, satellites, AIS) and a garbage line now and then.
std::vector<std::string> makeLog()
{
    std::vector<std::string> lines;
    size_t bytes = 0;
    // The size is checked between blocks only, so the log ends on a whole second and runs over 1
    // MB by less than one block.
    for (int second = 0; bytes < (1u << 20); ++second) {
        const int hh = 9 + second / 3600, mm = (second / 60) % 60, ss = second % 60;
        char time[16], buf[160];
        std::snprintf(time, sizeof time, "%02d%02d%02d", hh, mm, ss);
        // Degrees and minutes are packed as ddmm.mmmm, so plain subtraction holds only while the
        // minutes stay above zero. Longitude starts at 5° 18.8', which lasts 8,952 seconds; a much
        // longer log would need a borrow from the degrees.
        const double lat = 5251.0 - second * 0.0009, lon = 518.8 - second * 0.0021;
        std::vector<std::string> block;
        std::snprintf(buf, sizeof buf, "GPGGA,%s,%.4f,N,%09.4f,E,1,12,0.60,-4,M,46.8,M,,", time, lat, lon);
        block.push_back(withChecksum(buf));
        std::snprintf(buf, sizeof buf, "GPRMC,%s,A,%.4f,N,%09.4f,E,5.6,230.5,200818,1.4,E,A", time, lat, lon);
        block.push_back(withChecksum(buf));
        block.push_back(withChecksum("GPVTG,230.5,T,229.1,M,5.6,N,10.4,K,A"));
        std::snprintf(buf, sizeof buf, "GPZDA,%s,20,08,2018,-01,00", time);
        block.push_back(withChecksum(buf));
        for (int i = 0; i < 5; ++i) {
            std::snprintf(buf, sizeof buf, "SDHDG,%.1f,,,1.3,E", 229.0 + i * 0.3);
            block.push_back(withChecksum(buf));
        }
        block.push_back(withChecksum("SDDPT,5.3,0.4,"));
        block.push_back(withChecksum("SDDBT,18.0,f,5.4,M,3.0,F"));
        block.push_back(withChecksum("SDMTW,17.5,C"));
        block.push_back(withChecksum("SDVHW,231.3,T,229.9,M,6.6,N,12.3,K"));
        block.push_back(withChecksum("TIROT,-2.5,A"));
        block.push_back(withChecksum("WIMWV,57.5,R,13.0,N,A"));
        block.push_back(withChecksum("WIMWV,96.6,T,11.2,N,A"));
        block.push_back(withChecksum("GPGSV,3,1,12,07,10,333,39,08,12,279,35,10,16,158,33,16,74,249,37"));
        block.push_back(withChecksum("GPGSV,3,2,12,20,36,138,34,21,66,078,39,26,57,179,33,27,45,281,38"));
        block.push_back(withChecksum("AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0", '!'));
        block.push_back(withChecksum("AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0", '!'));
        // Goes in without withChecksum, so the decoder also meets a malformed line with no
        // checksum.
        if (second % 10 == 0)
            block.push_back("$GPGGA,09x,garbage");
        for (auto& line : block) {
            bytes += line.size() + 2;
            lines.push_back(line + "\r\n");
        }
    }
    return lines;
}

void BM_NmeaDecodeLog(benchmark::State& state)
{
    const auto lines = makeLog();
    size_t bytes = 0;
    for (const auto& line : lines)
        bytes += line.size();
    size_t events = 0;
    for (auto _ : state) {
        // Made anew for each pass, so nothing carries over and the event count is that of one log,
        // not a running total.
        sim::NmeaDecoder decoder;
        for (const auto& line : lines)
            benchmark::DoNotOptimize(decoder.decode(line));
        events = decoder.stats().events;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.SetItemsProcessed(int64_t(state.iterations() * lines.size()));
    state.counters["lines"] = double(lines.size());
    state.counters["events"] = double(events);
}
BENCHMARK(BM_NmeaDecodeLog)->Unit(benchmark::kMillisecond);

}  // namespace
