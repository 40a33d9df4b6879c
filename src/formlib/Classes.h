// The roots of the form library: objects, persistent objects that copy
// themselves into each other, components with an owner and names, and
// string lists.
#pragma once

#include "formlib/Events.h"
#include "base/Errors.h"

#include <cstdint>
#include <string>
#include <vector>

// The root of every class of the library. A class that needs work after its
// whole constructor chain ran (a form's OnCreate) overrides
// AfterConstruction; Create<T>() is the way to build such an object.
class TObject {
public:
    virtual ~TObject() = default;
    // The class's own name without namespaces, e.g. "TStringList".
    std::string ClassName() const;
    virtual void AfterConstruction() {}

    // new T(args), then AfterConstruction; the object is destroyed again if
    // that throws.
    template <class T, class... A>
    static T* Create(A&&... Args)
    {
        T* Object = new T(std::forward<A>(Args)...);
        try {
            Object->AfterConstruction();
        } catch (...) {
            delete Object;
            throw;
        }
        return Object;
    }
};

// Object as a T, as the platform's checked typecast: raises EInvalidCast
// "Invalid class typecast" when Object is of another class. Null stays null.
template <class T>
T* CheckedCast(TObject* Object)
{
    if (!Object) return nullptr;
    auto* Result = dynamic_cast<T*>(Object);
    if (!Result) throw EInvalidCast("Invalid class typecast");
    return Result;
}

class TPersistent : public TObject {
public:
    // Copies Source into this object: Source's AssignTo(this) decides, and
    // raises EConvertError "Cannot assign a <source class> to a <class>."
    // when neither side knows the other. A null Source raises it too, naming
    // "nil".
    virtual void Assign(TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

using TComponentState = uint32_t;
enum : TComponentState {
    csLoading = 0x1,
    csReading = 0x2,
    csWriting = 0x4,
    csDestroying = 0x8,
    csDesigning = 0x10,
    csAncestor = 0x20,
    csUpdating = 0x40,
    csFixups = 0x80,
    csFreeNotification = 0x100,
    csInline = 0x200,
    csDesignInstance = 0x400,
};

enum TOperation { opInsert, opRemove };

// A component is owned by another (or by nobody) and owns its own list of
// components, which it destroys in its destructor after marking them all
// csDestroying. Names are unique among the components of one owner
// (compared case-insensitively, as the description reader finds them).
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    // Marks itself and everything it owns csDestroying, tells every
    // component under free notification (Notification with opRemove),
    // destroys the components it owns and leaves its owner.
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents[size_t(Index)]; }
    int ComponentIndex() const;
    // The owned component of that name, or null.
    TComponent* FindComponent(const std::wstring& AName) const;

    const std::wstring& Name() const { return FName; }
    // Raises EComponentError "A component named X already exists" or
    // "X is not a valid component name".
    virtual void SetName(const std::wstring& Value);

    intptr_t Tag = 0;
    TComponentState ComponentState() const { return FComponentState; }

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    // Sets csDestroying here and on every owned component; idempotent. Each
    // library destructor calls it first, so that the most derived one marks
    // the object before any of its parts go.
    void Destroying();

    // AComponent's Notification(this, opRemove) will run when this object
    // is destroyed, and the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Called before a property value is read from a form description, and
    // after the whole description is read (Loaded clears csLoading).
    virtual void Loading() { FComponentState |= csLoading | csReading; }
    virtual void Loaded() { FComponentState &= ~(csLoading | csReading); }
    // The description reader hands each component it makes the component of
    // the enclosing block; controls take a windowed one as their parent, menu
    // items join a menu or an item. Others ignore it.
    virtual void SetParentComponent(TComponent*) {}
    void SetDesigning(bool Value);

protected:
    // opInsert when a component joins the owner, opRemove when one leaves it
    // or one under free notification dies. Handlers clear references.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const std::wstring& CurName, const std::wstring& NewName);
    TComponentState FComponentState = 0;

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::wstring FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
};

// Watches one component through free notification, so that code running
// after a nested message loop or an event handler can tell whether its
// object still exists before it touches it again.
class TFreeWatch : public TComponent {
public:
    explicit TFreeWatch(TComponent* Watched);
    ~TFreeWatch() override;
    TFreeWatch(const TFreeWatch&) = delete;
    TFreeWatch& operator=(const TFreeWatch&) = delete;
    bool Gone() const { return FWatched == nullptr; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FWatched;
};

// Streams of bytes: a memory block or nothing more is what the library
// reads pictures from.
class TStream : public TObject {
public:
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, int Origin) = 0;   // 0 begin, 1 current, 2 end
    int64_t Position() { return Seek(0, 1); }
    void SetPosition(int64_t Value) { Seek(Value, 0); }
    int64_t Size();
    // Raises EReadError "Stream read error" when Count bytes are not there.
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, int Origin) override;
    std::vector<uint8_t>& Memory() { return FData; }
    // Raises EFOpenError "Cannot open file \"name\"" when it cannot be read.
    void LoadFromFile(const std::wstring& FileName);
    void SaveToFile(const std::wstring& FileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// An ordered list of texts, each with an object pointer beside it (not
// owned unless OwnsObjects). Indexes out of range raise EStringListError
// "List index out of bounds (N)".
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    virtual std::wstring Get(int Index) const = 0;
    virtual void Put(int Index, const std::wstring& S);
    virtual TObject* Objects(int Index) const { return nullptr; }
    virtual void PutObject(int Index, TObject* AObject) {}
    virtual void Insert(int Index, const std::wstring& S) = 0;
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual int IndexOf(const std::wstring& S) const;
    virtual int Add(const std::wstring& S);
    int AddObject(const std::wstring& S, TObject* AObject);
    void AddStrings(const TStrings& Other);
    int IndexOfName(const std::wstring& Name) const;
    // The part after "Name=" of the first line with that name, or empty.
    std::wstring Values(const std::wstring& Name) const;
    std::wstring Names(int Index) const;
    // Lines joined with CR LF, each line ending with one.
    std::wstring Text() const;
    // Splits at CR LF, LF or CR.
    void SetText(const std::wstring& Value);
    void BeginUpdate();
    void EndUpdate();
    void Assign(TPersistent* Source) override;

protected:
    virtual void SetUpdateState(bool Updating) {}
    int UpdateCount() const { return FUpdateCount; }

private:
    int FUpdateCount = 0;
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override;
    int Count() const override { return int(FItems.size()); }
    std::wstring Get(int Index) const override;
    void Put(int Index, const std::wstring& S) override;
    TObject* Objects(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void Insert(int Index, const std::wstring& S) override;
    void Delete(int Index) override;
    void Clear() override;
    int Add(const std::wstring& S) override;
    int IndexOf(const std::wstring& S) const override;
    // Binary search in a sorted list; Index is where S is or would go.
    bool Find(const std::wstring& S, int& Index) const;
    void Sort();

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    TDuplicates Duplicates = dupIgnore;
    bool OwnsObjects = false;

    // Once per change, not while updating (fired by EndUpdate instead).
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    void SetUpdateState(bool Updating) override;
    virtual void Changing();
    virtual void Changed();

private:
    struct Item {
        std::wstring S;
        TObject* Object = nullptr;
    };
    int Compare(const std::wstring& A, const std::wstring& B) const;
    void Check(int Index, bool AllowEnd) const;
    void InsertItem(int Index, const std::wstring& S, TObject* AObject);
    std::vector<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
};
