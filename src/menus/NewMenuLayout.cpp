#include "menus/NewMenuLayout.h"

#include "graphics/DIBColors.h"

void LayoutNewMenuEntries(std::vector<TNewMenuEntry>& Entries, int32_t BarWidth, int32_t Inset)
{
    const size_t N = Entries.size();
    // No entry (no visible item): nothing to share the width among.
    if (N == 0) return;
    double Sum = 0;
    for (const auto& E : Entries) Sum += E.Natural;
    const double Extra = (double(BarWidth) - Sum) / double(N);
    double Edge = 0;
    int32_t Left = 0;
    for (size_t I = 0; I < N; ++I) {
        Edge += Entries[I].Natural + Extra;
        int32_t Right = RoundEven(Edge);
        if (I == 0) Right += Inset;
        if (N >= 2 && I == N - 2) Right -= Inset;
        Entries[I].Left = Left;
        Entries[I].Right = Right;
        Left = Right;
    }
}

int32_t NextNewMenuEntry(const std::vector<TNewMenuEntry>& Entries, int32_t From, int32_t D)
{
    const int32_t N = int32_t(Entries.size());
    if (N == 0) return -1;
    int32_t I = From < 0 || From >= N ? (D > 0 ? -1 : N) : From;
    // At most one round: a bar of lines only has no entry to move to.
    for (int32_t K = 0; K < N; ++K) {
        I = ((I + D) % N + N) % N;
        if (!Entries[size_t(I)].Line) return I;
    }
    return -1;
}

int32_t NewMenuEntryAt(const std::vector<TNewMenuEntry>& Entries, int32_t X)
{
    int32_t Found = -1;
    for (size_t I = 0; I < Entries.size(); ++I)
        if (Entries[I].Left <= X) Found = int32_t(I);
    return Found;
}
