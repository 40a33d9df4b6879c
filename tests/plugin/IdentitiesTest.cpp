/*
 * Two table-driven tests check how a plug-in folder selects its identity record. The first passes
 * whole folder paths to MatchIdentity and compares the long name and flags of the record it
 * returns, or expects null. The second bypasses the lookup and walks IdentityKeys itself, row by
 * row, checking the fields that the first leaves out. Both read the same records, so a changed
 * identity may need edits in both tables.
 */
#include "plugin/Identities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Case {
    const wchar_t* Folder;
    const char* LongName;   // null: no identity
    int32_t Flags;
};

// The last folder must equal a key as a whole: HESKZR, HES and a name with a stray space find
// nothing. Its parent matters too: Jorvinworks directly under Effects, in either case, gives flags
// 0x204020, while under Generators, "Effects x" or the drive root it gives 0x204031.
const Case Cases[] = {
    {L"C:\\Plugins\\Generators\\HESK\\", "HESK", 0x408011},
    {L"C:\\x\\hesk zr\\", "HESK ZR", 0x408011},
    {L"C:\\x\\HESK ZR\\", "HESK ZR", 0x408011},
    {L"C:\\x\\HeSk\\", "HESK", 0x408011},
    {L"C:\\x\\HESKZR\\", nullptr, 0},
    {L"C:\\x\\HESK \\", nullptr, 0},
    {L"C:\\x\\ HESK\\", nullptr, 0},
    {L"C:\\x\\HES\\", nullptr, 0},
    {L"C:\\Effects\\Jorvinworks\\", "Morvay", 0x204020},
    {L"C:\\p\\effects\\JORVINWORKS\\", "Morvay", 0x204020},
    {L"C:\\p\\Generators\\Jorvinworks\\", "Morvay", 0x204031},
    {L"C:\\Jorvinworks\\", "Morvay", 0x204031},
    {L"C:\\p\\Effects x\\Jorvinworks\\", "Morvay", 0x204031},
    {L"C:\\", nullptr, 0},
    {L"", nullptr, 0},
    {L"Z:\\tmp\\Vexo Quarn\\", "Vexo Quarn", 0x400000},
    {L"Z:\\tmp\\Tolvex\\", "Tolvex", 0xE04411},
    {L"Z:\\tmp\\marnel\\", "Vexo Marnel", 0x604071},
    {L"Z:\\tmp\\Corvant Jax\\", "Corvant Jax", 0x600011},
    {L"Z:\\tmp\\Vexo Fentor\\", "Vexo Fentor", 0xC00000},
    {L"Z:\\tmp\\Vexo Prask Player\\", "Vexo Prask Player", 0x618411},
    {L"Z:\\tmp\\Zilbar Generator Adapter\\", "Zilbar Generator Adapter", 0x4011},
    {L"Z:\\Effects\\Zilbar Effect Adapter\\", "Zilbar Effect Adapter", 0},
    {L"Z:\\tmp\\Ulmo Tavish\\", "Ulmo Tavish", 0x400000},
    {L"Z:\\tmp\\SV Klamb\\", "SV Klamb", 0x604011},
    {L"\\\\server\\share\\HESK\\", "HESK", 0x408011},
    // Only ASCII letters fold: a dotted capital I is not an I.
    {L"C:\\x\\ULMO TAV\u0130SH\\", nullptr, 0},
};

TEST(Identities, FolderNameSelectsTheRecord)
{
    for (const Case& C : Cases) {
        const TPlugInfo* P = MatchIdentity(C.Folder);
        std::wstring F = C.Folder;
        // Narrowed only for failure messages; each wide character keeps its low byte, so U+0130
        // prints as "0".
        std::string Name(F.begin(), F.end());
        if (!C.LongName) {
            EXPECT_EQ(P, nullptr) << Name;
            continue;
        }
        // Fatal, because the next lines dereference P.
        ASSERT_NE(P, nullptr) << Name;
        EXPECT_STREQ(P->LongName, C.LongName) << Name;
        EXPECT_EQ(P->Flags, C.Flags) << Name;
    }
}

TEST(Identities, RecordsCarryTheirFixedFields)
{
    // A null Short means that ShortName must be the very pointer LongName holds, not merely equal
    // text.
    struct Row { const char* Key; const char* Short; int32_t Params, Poly, OutCC; };
    const Row Rows[] = {
        {"VEXO QUARN", nullptr, 1, 0, 0}, {"TOLVEX", nullptr, 128, 0, 0}, {"MARNEL", "Marnel", 257, 0, 1024},
        {"CORVANT JAX", "CorvJax", 0, 0, 0}, {"VEXO FENTOR", "VFentr", 14, 0, 0}, {"HESK", nullptr, 41, 4, 0},
        {"HESK ZR", nullptr, 56, 4, 0}, {"VEXO PRASK PLAYER", "PR Player", 13, 32, 0},
        {"JORVINWORKS", nullptr, 50000, 0, 1024}, {"ZILBAR GENERATOR ADAPTER", "Zilbar Gen.", 256, 0, 0},
        {"ZILBAR EFFECT ADAPTER", "Zilbar Eff.", 256, 0, 0}, {"ULMO TAVISH", "Tavish", 10, 0, 0},
        {"SV KLAMB", "Klamb", 29, 0, 0},
    };
    // The loop pairs both arrays by index, so their lengths and order must agree.
    ASSERT_EQ(std::size(Rows), std::size(IdentityKeys));
    for (size_t I = 0; I < std::size(Rows); ++I) {
        const TIdentityKey& K = IdentityKeys[I];
        EXPECT_STREQ(K.FolderKey, Rows[I].Key);
        // Where both pointers name one record, it is simply checked twice.
        for (const TPlugInfo* P : {K.Generator, K.Effect}) {
            EXPECT_EQ(P->SDKVersion, 1);
            if (Rows[I].Short)
                EXPECT_STREQ(P->ShortName, Rows[I].Short);
            else
                // Packed record: copy the pointers before comparing.
                EXPECT_EQ(static_cast<const void*>(P->ShortName), static_cast<const void*>(P->LongName))
                    << "same address for " << Rows[I].Key;
            EXPECT_EQ(P->ParamCount, Rows[I].Params);
            EXPECT_EQ(P->DefaultPolyphony, Rows[I].Poly);
            EXPECT_EQ(P->OutputControllerCount, Rows[I].OutCC);
            EXPECT_EQ(P->OutputVoiceCount, 0);
            for (int32_t W : P->Reserved) EXPECT_EQ(W, 0);
        }
        // Row 8 is JORVINWORKS, the one key with separate generator and effect records.
        if (I != 8) {
            EXPECT_EQ(K.Generator, K.Effect);
        }
    }
    EXPECT_NE(IdentityKeys[8].Generator->Flags, IdentityKeys[8].Effect->Flags);
}

} // namespace
