// The measuring and reporting shared by every benchmark program: two sides
// of one comparison run the same work, their results are compared before
// anything is timed, then both are timed in interleaved repetitions (A B,
// B A, A B ...) and each side's median and spread are reported. One line
// per row, in a fixed form that scripts/bench.sh gathers into its table:
//
//   ROW <tab> name <tab> ours <tab> peer <tab> unit <tab> ratio <tab> spread <tab> target <tab> ok
//
// The ratio is always stated the way its target is: "speed" rows give the
// peer's time over ours (more is better, target ">= x"), "time" rows give
// our time over the peer's (less is better, target "<= x").
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline double Now()
{
    using C = std::chrono::steady_clock;
    return std::chrono::duration<double>(C::now().time_since_epoch()).count();
}

// Median of a set of samples, and the spread as (max - min) / median.
struct Stats {
    double Median = 0, Spread = 0;
};

inline Stats Summarise(std::vector<double> T)
{
    std::sort(T.begin(), T.end());
    Stats S;
    S.Median = T.size() % 2 ? T[T.size() / 2] : (T[T.size() / 2 - 1] + T[T.size() / 2]) / 2;
    S.Spread = S.Median > 0 ? (T.back() - T.front()) / S.Median : 0;
    return S;
}

struct Pair {
    Stats Ours, Peer;
    int Repetitions = 0;
};

// Seconds per call of each side: every repetition times a batch of calls
// long enough to be well above the clock's resolution (about MinBatch
// seconds), the two sides alternating which goes first.
template <class A, class B>
Pair Interleaved(A&& Ours, B&& Peer, int Repetitions = 11, double MinBatch = 0.02)
{
    Ours();   // warm up: page in buffers, fill caches and lazy tables
    Peer();
    auto Batch = [&](auto& F) {
        long N = 1;
        for (;;) {
            double T0 = Now();
            for (long I = 0; I < N; ++I) F();
            double T = Now() - T0;
            if (T >= MinBatch / 4 || N >= (1L << 26)) return std::max(1L, long(double(N) * MinBatch / std::max(T, 1e-9)));
            N *= 4;
        }
    };
    const long NA = Batch(Ours), NB = Batch(Peer);
    auto Time = [](auto& F, long N) {
        double T0 = Now();
        for (long I = 0; I < N; ++I) F();
        return (Now() - T0) / double(N);
    };
    std::vector<double> TA, TB;
    for (int R = 0; R < Repetitions; ++R) {
        if (R % 2 == 0) {
            TA.push_back(Time(Ours, NA));
            TB.push_back(Time(Peer, NB));
        } else {
            TB.push_back(Time(Peer, NB));
            TA.push_back(Time(Ours, NA));
        }
    }
    return {Summarise(TA), Summarise(TB), Repetitions};
}

enum class Kind { Speed, Time };

inline std::string Format(double Seconds)
{
    char B[32];
    if (Seconds >= 1e-3) std::snprintf(B, sizeof B, "%.3f ms", Seconds * 1e3);
    else if (Seconds >= 1e-6) std::snprintf(B, sizeof B, "%.2f us", Seconds * 1e6);
    else std::snprintf(B, sizeof B, "%.1f ns", Seconds * 1e9);
    return B;
}

// Prints one row and answers whether it met its target.
inline bool Row(const std::string& Name, const Pair& P, Kind K, double Target)
{
    const double Ratio = K == Kind::Speed ? P.Peer.Median / P.Ours.Median : P.Ours.Median / P.Peer.Median;
    const bool Ok = K == Kind::Speed ? Ratio >= Target : Ratio <= Target;
    char Spread[48], Tgt[32];
    std::snprintf(Spread, sizeof Spread, "%.0f%%/%.0f%% (n=%d)", P.Ours.Spread * 100, P.Peer.Spread * 100,
                  P.Repetitions);
    std::snprintf(Tgt, sizeof Tgt, "%s %.2f", K == Kind::Speed ? ">=" : "<=", Target);
    std::printf("ROW\t%s\t%s\t%s\t%s\t%.2f\t%s\t%s\t%s\n", Name.c_str(), Format(P.Ours.Median).c_str(),
                Format(P.Peer.Median).c_str(), "per call", Ratio, Spread, Tgt, Ok ? "yes" : "NO");
    std::fflush(stdout);
    return Ok;
}

// A row without a target, printed for scale with "-" as its verdict; its
// ratio is stated as Kind says.
inline void Info(const std::string& Name, const Pair& P, Kind K = Kind::Time)
{
    const double Ratio = K == Kind::Speed ? P.Peer.Median / P.Ours.Median : P.Ours.Median / P.Peer.Median;
    char Spread[48];
    std::snprintf(Spread, sizeof Spread, "%.0f%%/%.0f%% (n=%d)", P.Ours.Spread * 100, P.Peer.Spread * 100,
                  P.Repetitions);
    std::printf("ROW\t%s\t%s\t%s\t%s\t%.2f\t%s\t%s\t%s\n", Name.c_str(), Format(P.Ours.Median).c_str(),
                Format(P.Peer.Median).c_str(), "per call", Ratio, Spread, K == Kind::Speed ? "(speed)" : "(time)",
                "-");
    std::fflush(stdout);
}

// The two sides did not produce the same result: no figure is worth
// anything, so the program stops with a message naming the row.
[[noreturn]] inline void Mismatch(const std::string& Name, const std::string& What)
{
    std::fflush(stdout);
    std::fprintf(stderr, "MISMATCH in %s: %s\n", Name.c_str(), What.c_str());
    std::printf("ROW\t%s\t-\t-\t-\t-\t-\tresults differ: %s\tNO\n", Name.c_str(), What.c_str());
    std::fflush(stdout);
    std::exit(3);
}

inline void Check(bool Same, const std::string& Name, const std::string& What)
{
    if (!Same) Mismatch(Name, What);
}

}  // namespace bench
