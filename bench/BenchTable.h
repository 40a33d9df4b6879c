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
// our time over the peer's (less is better, target "<= x"). A row's spread
// is that of the ratio of each repetition's pair, (max - min) / median; a
// target is met or missed only by a margin larger than that spread, else
// the verdict is "within noise".
//
// With DUMMY_BENCH_QUICK set in the environment (scripts/bench.sh --quick,
// run once by CI) every row runs three short repetitions: the same checks
// of both sides' results, figures worth nothing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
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
    // Seconds per call of each repetition, in the order they ran; empty when
    // the row was summarised elsewhere.
    std::vector<double> OursTimes, PeerTimes;
};

inline bool Quick()
{
    static const bool Q = [] {
        const char* E = std::getenv("DUMMY_BENCH_QUICK");
        return E && *E && *E != '0';
    }();
    return Q;
}

inline int Repeat(int Repetitions) { return Quick() ? std::min(Repetitions, 3) : Repetitions; }
inline double BatchSeconds(double MinBatch) { return Quick() ? std::min(MinBatch, 0.002) : MinBatch; }

// Each repetition's figures from its two sides' seconds per call.
template <class F>
Pair Derived(const std::vector<double>& OursTimes, const std::vector<double>& PeerTimes, F&& Figure)
{
    Pair P;
    for (size_t I = 0; I < OursTimes.size() && I < PeerTimes.size(); ++I) {
        const auto [A, B] = Figure(OursTimes[I], PeerTimes[I]);
        P.OursTimes.push_back(A);
        P.PeerTimes.push_back(B);
    }
    P.Ours = Summarise(P.OursTimes);
    P.Peer = Summarise(P.PeerTimes);
    P.Repetitions = int(P.OursTimes.size());
    return P;
}

inline Pair FromTimes(const std::vector<double>& OursTimes, const std::vector<double>& PeerTimes)
{
    return Derived(OursTimes, PeerTimes, [](double A, double B) { return std::pair{A, B}; });
}

// Seconds per call of each side: every repetition times a batch of calls
// long enough to be well above the clock's resolution (about MinBatch
// seconds), the two sides alternating which goes first.
template <class A, class B>
Pair Interleaved(A&& Ours, B&& Peer, int Repetitions = 11, double MinBatch = 0.02)
{
    Repetitions = Repeat(Repetitions);
    MinBatch = BatchSeconds(MinBatch);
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
    return {Summarise(TA), Summarise(TB), Repetitions, TA, TB};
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

inline double RatioOf(double Ours, double Peer, Kind K) { return K == Kind::Speed ? Peer / Ours : Ours / Peer; }

// The spread of the ratio over the repetitions' pairs; without the pairs,
// the two sides' spreads added.
inline double RatioSpread(const Pair& P, Kind K)
{
    if (P.OursTimes.empty() || P.OursTimes.size() != P.PeerTimes.size()) return P.Ours.Spread + P.Peer.Spread;
    std::vector<double> R;
    for (size_t I = 0; I < P.OursTimes.size(); ++I) R.push_back(RatioOf(P.OursTimes[I], P.PeerTimes[I], K));
    return Summarise(R).Spread;
}

inline void PrintRow(const std::string& Name, const Pair& P, Kind K, const char* Target, const char* Verdict,
                     const char* Unit = "per call")
{
    char Spread[64];
    std::snprintf(Spread, sizeof Spread, "%.0f%% (%.0f%%/%.0f%%, n=%d)", RatioSpread(P, K) * 100, P.Ours.Spread * 100,
                  P.Peer.Spread * 100, P.Repetitions);
    auto Figure = [Unit](double V) {
        if (std::string(Unit) == "per call") return Format(V);
        char B[32];
        std::snprintf(B, sizeof B, "%.3g", V);
        return std::string(B);
    };
    std::printf("ROW\t%s\t%s\t%s\t%s\t%.2f\t%s\t%s\t%s\n", Name.c_str(), Figure(P.Ours.Median).c_str(),
                Figure(P.Peer.Median).c_str(), Unit, RatioOf(P.Ours.Median, P.Peer.Median, K), Spread, Target, Verdict);
    std::fflush(stdout);
}

enum class Verdict { Met, Missed, Noise };

// Met or missed only by more than the row's spread.
inline Verdict Judge(const Pair& P, Kind K, double Target)
{
    const double Ratio = RatioOf(P.Ours.Median, P.Peer.Median, K);
    const bool Ok = K == Kind::Speed ? Ratio >= Target : Ratio <= Target;
    const double Margin = std::fabs(Ratio / Target - 1);
    if (Margin <= RatioSpread(P, K)) return Verdict::Noise;
    return Ok ? Verdict::Met : Verdict::Missed;
}

// Prints one row and answers whether it met its target.
inline bool Row(const std::string& Name, const Pair& P, Kind K, double Target, const char* Unit = "per call")
{
    char Tgt[32];
    std::snprintf(Tgt, sizeof Tgt, "%s %.2f", K == Kind::Speed ? ">=" : "<=", Target);
    const Verdict V = Judge(P, K, Target);
    PrintRow(Name, P, K, Tgt, V == Verdict::Met ? "yes" : V == Verdict::Missed ? "NO" : "within noise", Unit);
    return V == Verdict::Met;
}

// A row without a target, printed for scale with "-" as its verdict; its
// ratio is stated as Kind says.
inline void Info(const std::string& Name, const Pair& P, Kind K = Kind::Time, const char* Unit = "per call")
{
    PrintRow(Name, P, K, K == Kind::Speed ? "(speed)" : "(time)", "-", Unit);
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
