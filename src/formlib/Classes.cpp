/*
 * Provides the library's base layer: class names at run time, assignment, component ownership,
 * streams and string lists. A component deletes the components it owns, while free notifications
 * link components without ownership so that one hears of the other's death. TStrings builds its
 * operations from basic ones such as Get, Insert and Delete, and TStringList supplies the storage,
 * the sorted lookup and the change events. BeginUpdate and EndUpdate bracket a batch of changes so
 * that it raises one pair of events.
 */
#include "formlib/Classes.h"

#include "base/TextConv.h"

#include <algorithm>
#include <cwctype>
#include <cxxabi.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <typeinfo>

// Demangles the run-time type name and cuts it after the last "::", so "ui::TPanel" becomes
// "TPanel". If demangling fails, the raw name is used. The demangler allocates its result with
// malloc, hence the free.
std::string TObject::ClassName() const
{
    const char* Mangled = typeid(*this).name();
    int Status = 0;
    char* Plain = abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status);
    std::string Name = Status == 0 && Plain ? Plain : Mangled;
    std::free(Plain);
    size_t Colon = Name.rfind("::");
    return Colon == std::string::npos ? Name : Name.substr(Colon + 2);
}

// --- TPersistent --------------------------------------------------------------

void TPersistent::Assign(TPersistent* Source)
{
    // The source is asked to copy itself into this object, so a class can support new destinations
    // by overriding AssignTo.
    if (Source) Source->AssignTo(this);
    else AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
    // Reached when no override handled the destination. The error is raised on Dest so that the
    // message can name both classes.
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source)
{
    std::string From = Source ? Source->ClassName() : "nil";
    throw EConvertError("Cannot assign a " + From + " to a " + ClassName() + ".");
}

// --- TComponent ---------------------------------------------------------------

TComponent::TComponent(TComponent* AOwner)
{
    // This runs before any derived constructor body, so an owner's opInsert handler sees the new
    // object as a plain TComponent, still without a name.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Marks the whole owned tree first, so the handlers called below can already see csDestroying.
    Destroying();
    // Each side drops the other from its list before being told, so a
    // handler may not call back into a half-removed list.
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        Other->RemoveNotification(this);
        Other->Notification(this, opRemove);
    }
    DestroyComponents();
    // FOwner is already null when the owner itself is deleting this component, so this serves
    // components deleted directly.
    if (FOwner) FOwner->RemoveComponent(this);
}

// Gives the position in the owner's list, or -1 without an owner.
int TComponent::ComponentIndex() const
{
    if (!FOwner) return -1;
    auto It = std::find(FOwner->FComponents.begin(), FOwner->FComponents.end(), this);
    return int(It - FOwner->FComponents.begin());
}

static bool SameName(const std::wstring& A, const std::wstring& B)
{
    // Case is folded one character at a time, so strings of different length can't match.
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (std::towupper(A[I]) != std::towupper(B[I])) return false;
    return true;
}

TComponent* TComponent::FindComponent(const std::wstring& AName) const
{
    if (AName.empty()) return nullptr;
    for (TComponent* C : FComponents)
        if (SameName(C->FName, AName)) return C;
    return nullptr;
}

// Accepts ASCII letters, underscores and, after the first character, digits: "Edit1" passes,
// "1Edit" doesn't.
static bool IsValidIdent(const std::wstring& S)
{
    if (S.empty()) return false;
    for (size_t I = 0; I < S.size(); ++I) {
        wchar_t C = S[I];
        bool Letter = (C >= L'A' && C <= L'Z') || (C >= L'a' && C <= L'z') || C == L'_';
        bool Digit = C >= L'0' && C <= L'9';
        if (!Letter && !(I > 0 && Digit)) return false;
    }
    return true;
}

void TComponent::SetName(const std::wstring& Value)
{
    if (FName == Value) return;
    if (!Value.empty() && !IsValidIdent(Value))
        throw EComponentError(WideToUtf8(Value) + " is not a valid component name");
    // The owner looks for clashes among its components. Both checks throw before FName changes, so
    // a refused name leaves the old one in place.
    if (FOwner) FOwner->ValidateRename(this, FName, Value);
    else ValidateRename(nullptr, FName, Value);
    FName = Value;
}

void TComponent::ValidateRename(TComponent* AComponent, const std::wstring& CurName, const std::wstring& NewName)
{
    // Unnamed components may coexist in any number, and a change of case alone is no clash.
    if (!AComponent || NewName.empty() || SameName(CurName, NewName)) return;
    TComponent* Other = FindComponent(NewName);
    if (Other && Other != AComponent)
        throw EComponentError("A component named " + WideToUtf8(NewName) + " already exists");
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (AComponent->FOwner == this) return;
    // Checked before the old owner lets go, so a name clash throws with the ownership unchanged.
    ValidateRename(AComponent, L"", AComponent->FName);
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (AComponent->FOwner != this) return;
    // Sent before the removal, so handlers still find the component in the list with its owner
    // set.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent)
{
    auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (It != FComponents.end()) FComponents.erase(It);
    AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents()
{
    // Last first, the order in which they were made reversed.
    while (!FComponents.empty()) {
        TComponent* C = FComponents.back();
        // Detached before the delete, so the child's destructor doesn't call back into
        // RemoveComponent. The loop reads the list afresh each time, as a destructor may remove
        // other entries.
        Remove(C);
        delete C;
    }
}

void TComponent::Destroying()
{
    // Stops the walk at a branch already marked, as when each child's own destructor calls this
    // again.
    if (FComponentState & csDestroying) return;
    FComponentState |= csDestroying;
    for (TComponent* C : FComponents) C->Destroying();
}

void TComponent::SetDesigning(bool Value)
{
    if (Value) FComponentState |= csDesigning;
    else FComponentState &= ~csDesigning;
    for (TComponent* C : FComponents) C->SetDesigning(Value);
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        // Links are mutual. The list test above ends the recursion: A adds B, B adds A, then A
        // finds B already listed and stops.
        AComponent->FreeNotification(this);
    }
    FComponentState |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent) return;
    // Both halves must go, or the component left with one would later notify an object that may be
    // gone.
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent)
{
    auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (It != FFreeNotifies.end()) FFreeNotifies.erase(It);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    // Overrides should call this base version, which drops the link to the component being
    // removed. The notice also comes when a component merely leaves its owner, not just on its
    // death.
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
}

// --- Streams ------------------------------------------------------------------

int64_t TStream::Size()
{
    // Origin 0 is the start, 1 the current position and 2 the end. The position is put back after
    // measuring.
    int64_t Here = Seek(0, 1);
    int64_t End = Seek(0, 2);
    Seek(Here, 0);
    return End;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count)
{
    // A short read throws, though the stream may already have moved past the bytes it did deliver.
    // A count of zero doesn't touch the stream.
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count)
{
    // Negative when the position lies past the end, which the clamp below turns into a read of
    // nothing. With 10 bytes, position 8 and a count of 5, two bytes are read.
    int64_t Left = int64_t(FData.size()) - FPosition;
    int64_t N = std::max<int64_t>(0, std::min(Count, Left));
    if (N > 0) std::copy_n(FData.data() + FPosition, N, static_cast<uint8_t*>(Buffer));
    FPosition += N;
    return N;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0) return 0;
    // Writing past the end grows the data and fills the gap with zeros: 4 bytes, position 6 and a
    // count of 2 give 8 bytes, with bytes 4 and 5 zero.
    if (FPosition + Count > int64_t(FData.size())) FData.resize(size_t(FPosition + Count));
    std::copy_n(static_cast<const uint8_t*>(Buffer), Count, FData.data() + FPosition);
    FPosition += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, int Origin)
{
    int64_t Base = Origin == 0 ? 0 : Origin == 1 ? FPosition : int64_t(FData.size());
    // Held at zero below but not limited above; a position past the end takes effect at the next
    // write.
    FPosition = std::max<int64_t>(0, Base + Offset);
    return FPosition;
}

static std::string NarrowPath(const std::wstring& FileName)
{
    return WideToUtf8(FileName);
}

void TMemoryStream::LoadFromFile(const std::wstring& FileName)
{
    std::ifstream In(std::filesystem::path(FileName), std::ios::binary);
    if (!In) throw EFOpenError("Cannot open file \"" + NarrowPath(FileName) + "\"");
    FData.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    // The new content replaces the old, and reading starts from its beginning.
    FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::wstring& FileName)
{
    std::ofstream Out(std::filesystem::path(FileName), std::ios::binary);
    if (!Out) throw EFCreateError("Cannot create file \"" + NarrowPath(FileName) + "\"");
    // Writes the whole buffer wherever the position stands, and leaves the position alone.
    Out.write(reinterpret_cast<const char*>(FData.data()), std::streamsize(FData.size()));
}

// --- TStrings -----------------------------------------------------------------

void TStrings::Put(int Index, const std::wstring& S)
{
    // Read before Delete, which drops the object together with its string.
    TObject* O = Objects(Index);
    Delete(Index);
    Insert(Index, S);
    PutObject(Index, O);
}

int TStrings::IndexOf(const std::wstring& S) const
{
    for (int I = 0; I < Count(); ++I)
        if (SameName(Get(I), S)) return I;
    return -1;
}

int TStrings::Add(const std::wstring& S)
{
    int I = Count();
    Insert(I, S);
    return I;
}

int TStrings::AddObject(const std::wstring& S, TObject* AObject)
{
    int I = Add(S);
    PutObject(I, AObject);
    return I;
}

void TStrings::AddStrings(const TStrings& Other)
{
    BeginUpdate();
    for (int I = 0; I < Other.Count(); ++I) AddObject(Other.Get(I), Other.Objects(I));
    EndUpdate();
}

std::wstring TStrings::Names(int Index) const
{
    std::wstring S = Get(Index);
    size_t Eq = S.find(L'=');
    // A line without "=" has no name, and the first "=" ends it: "a=b=c" is named "a".
    return Eq == std::wstring::npos ? std::wstring() : S.substr(0, Eq);
}

int TStrings::IndexOfName(const std::wstring& Name) const
{
    for (int I = 0; I < Count(); ++I) {
        std::wstring S = Get(I);
        size_t Eq = S.find(L'=');
        if (Eq != std::wstring::npos && SameName(S.substr(0, Eq), Name)) return I;
    }
    return -1;
}

std::wstring TStrings::Values(const std::wstring& Name) const
{
    int I = IndexOfName(Name);
    if (I < 0) return {};
    std::wstring S = Get(I);
    // Splits at the first "=", so "path=a=b" gives "a=b". A missing name and an empty value both
    // come back as an empty string.
    return S.substr(S.find(L'=') + 1);
}

std::wstring TStrings::Text() const
{
    std::wstring R;
    // The last line gets a break too; SetText doesn't turn a final break into an extra empty line.
    for (int I = 0; I < Count(); ++I) R += Get(I) + L"\r\n";
    return R;
}

void TStrings::SetText(const std::wstring& Value)
{
    BeginUpdate();
    Clear();
    size_t Start = 0;
    while (Start < Value.size()) {
        size_t End = Value.find_first_of(L"\r\n", Start);
        if (End == std::wstring::npos) {
            Add(Value.substr(Start));
            break;
        }
        Add(Value.substr(Start, End - Start));
        Start = End + 1;
        // A CR LF pair counts as one break, and a lone CR or LF also ends a line. "a\r\n\r\nb"
        // gives "a", an empty line and "b".
        if (Value[End] == L'\r' && Start < Value.size() && Value[Start] == L'\n') ++Start;
    }
    EndUpdate();
}

void TStrings::BeginUpdate()
{
    // Called before the count rises, because TStringList raises its events only while the count is
    // zero.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate()
{
    // The count drops before the call for the same reason, and a surplus EndUpdate is ignored.
    if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Assign(TPersistent* Source)
{
    if (auto* S = dynamic_cast<TStrings*>(Source)) {
        // Clearing would otherwise empty the source before it was copied.
        if (S == this) return;
        BeginUpdate();
        Clear();
        AddStrings(*S);
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

// --- TStringList --------------------------------------------------------------

TStringList::~TStringList()
{
    // Cleared first so that the Clear below raises no events from a list being destroyed.
    OnChange = {};
    OnChanging = {};
    Clear();
}

void TStringList::Check(int Index, bool AllowEnd) const
{
    // Insertion may name the place after the last item: with 3 items, index 3 passes only with
    // AllowEnd.
    int Limit = Count() + (AllowEnd ? 1 : 0);
    if (Index < 0 || Index >= Limit)
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::wstring TStringList::Get(int Index) const
{
    Check(Index, false);
    return FItems[size_t(Index)].S;
}

void TStringList::Put(int Index, const std::wstring& S)
{
    // A replaced string could break the order on which Find depends.
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    Check(Index, false);
    if (FItems[size_t(Index)].S == S) return;
    Changing();
    FItems[size_t(Index)].S = S;
    Changed();
}

TObject* TStringList::Objects(int Index) const
{
    Check(Index, false);
    return FItems[size_t(Index)].Object;
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    Check(Index, false);
    if (FItems[size_t(Index)].Object == AObject) return;
    Changing();
    FItems[size_t(Index)].Object = AObject;
    Changed();
}

// Expects a checked index and, in a sorted list, the place that Find gave.
void TStringList::InsertItem(int Index, const std::wstring& S, TObject* AObject)
{
    Changing();
    FItems.insert(FItems.begin() + Index, Item{S, AObject});
    Changed();
}

void TStringList::Insert(int Index, const std::wstring& S)
{
    if (FSorted) throw EStringListError("Operation not allowed on sorted list");
    Check(Index, true);
    InsertItem(Index, S, nullptr);
}

int TStringList::Add(const std::wstring& S)
{
    if (!FSorted) {
        InsertItem(Count(), S, nullptr);
        return Count() - 1;
    }
    int Index = 0;
    // Find leaves the insertion place in Index even when it finds nothing. With dupAccept an equal
    // string goes in before those already there.
    if (Find(S, Index)) {
        if (Duplicates == dupIgnore) return Index;
        if (Duplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(Index, S, nullptr);
    return Index;
}

void TStringList::Delete(int Index)
{
    Check(Index, false);
    Changing();
    TObject* O = FItems[size_t(Index)].Object;
    FItems.erase(FItems.begin() + Index);
    // The entry is gone by now, so the object's destructor can't meet itself in the list.
    if (OwnsObjects) delete O;
    Changed();
}

void TStringList::Clear()
{
    if (FItems.empty()) return;
    Changing();
    std::vector<Item> Old;
    // The list is already empty while the owned objects are deleted, so their destructors can't
    // reach stale entries through it.
    Old.swap(FItems);
    if (OwnsObjects)
        for (Item& I : Old) delete I.Object;
    Changed();
}

// Without case sensitivity, the first differing upper-case character decides, and a string that is
// a prefix of another sorts before it.
int TStringList::Compare(const std::wstring& A, const std::wstring& B) const
{
    if (FCaseSensitive) return A.compare(B);
    size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        wint_t X = std::towupper(A[I]), Y = std::towupper(B[I]);
        if (X != Y) return X < Y ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

int TStringList::IndexOf(const std::wstring& S) const
{
    if (FSorted) {
        int I = 0;
        return Find(S, I) ? I : -1;
    }
    for (int I = 0; I < Count(); ++I)
        if (Compare(FItems[size_t(I)].S, S) == 0) return I;
    return -1;
}

// Binary search that needs a list ordered by Compare. Index receives the match or, failing that,
// the insertion place: looking for "d" in "a", "c", "e" passes "c", then "e", and ends with Index
// 2 and false.
bool TStringList::Find(const std::wstring& S, int& Index) const
{
    int L = 0, H = Count() - 1;
    bool Found = false;
    while (L <= H) {
        int M = (L + H) / 2;
        int C = Compare(FItems[size_t(M)].S, S);
        if (C < 0) L = M + 1;
        else {
            H = M - 1;
            if (C == 0) {
                Found = true;
                // Ends the loop at this match, as H is now below L. With dupAccept the search goes
                // on to the left and ends at the first of several equal strings.
                if (Duplicates != dupAccept) L = M;
            }
        }
    }
    Index = L;
    return Found;
}

void TStringList::Sort()
{
    Changing();
    // Stable, so strings that compare equal keep their relative order.
    std::stable_sort(FItems.begin(), FItems.end(), [this](const Item& A, const Item& B) { return Compare(A.S, B.S) < 0; });
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value) return;
    if (Value) Sort();
    // Set after sorting, so Find is not used on an unordered list. Clearing the flag leaves the
    // items in their sorted order.
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    // The order depends on the comparison, so a sorted list must be sorted again before Find can
    // search it.
    if (FSorted) Sort();
}

void TStringList::SetUpdateState(bool Updating)
{
    if (Updating) Changing();
    else Changed();
}

void TStringList::Changing()
{
    // Silent inside a batch, where SetUpdateState has already raised the event at the start.
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

// Holds a pointer to another component that turns null when that component dies; a null target is
// accepted.
TFreeWatch::TFreeWatch(TComponent* Watched) : TComponent(nullptr), FWatched(Watched)
{
    if (FWatched) FWatched->FreeNotification(this);
}

TFreeWatch::~TFreeWatch()
{
    // Unlinking before the base destructor runs spares the watched component a notice about this
    // watcher's end.
    if (FWatched) FWatched->RemoveFreeNotification(this);
}

void TFreeWatch::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
    TComponent::Notification(AComponent, Operation);
}
