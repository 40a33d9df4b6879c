// Form descriptions: a form's components and their published property
// values as text, read when the form is constructed.
//
// The format, one block per component, nested by parent:
//
//     SynthEditorForm: TSynthEditorForm {
//       Left = 243
//       Caption = "SynthForm"
//       BorderIcons = []
//       Font.Height = -11
//       OnCreate = FormCreate
//       SynthPanel: TWPControlForm {
//         Color = 3880753
//       }
//     }
//
// Values are integers (decimal, 0x hexadecimal, negative), decimal reals
// (1.5, -0.075: digits on both sides of the point), strings in
// double quotes (\" \\ \n escapes, UTF-8), identifiers (enumeration values,
// colours, true/false, method names), sets [a, b], number tuples
// (0, 0, 8192, 8192) and binary data. "#" starts a comment line.
//
// Binary data is base64 (RFC 4648: A-Z a-z 0-9 + /, "=" padding at the
// end only) between < and >; it may run over several lines, and spaces
// and line breaks inside are ignored. Bitmap properties take a PNG file
// this way, so a description stays one self-contained text:
//
//       Buttons: TDIBmpList {
//         Glyph = <iVBORw0KGgoAAAANSUhEUgAAAGAAAAAQCAYAAADpSM4I...
//                  ...AAAAAElFTkSuQmCC>
//         Glyph.ILCount = 6
//       }
//
// The outermost block is the form itself; its class must be registered
// (without a factory it is never made), and a property of that class that
// the form is not an instance of raises "Invalid class typecast". Each
// inner block makes a component through its class's factory, owned by the
// form and parented by the enclosing block (SetParentComponent: a control
// joins an enclosing windowed control, a menu item the enclosing menu's
// Items or the enclosing item); then its properties are set through the
// tables of its class and its registered ancestors. A component property
// may name a component declared later in the description: such a value is
// set once the whole description has been read, before any Loaded, and only
// a name that is still not there is refused. Every
// component is in csLoading while it is read; Loaded runs on each, in
// reading order, the form last, once the whole description is read. Errors
// raise EReadError naming the line: "Line 7: Class TFoo not found",
// "Line 9: Property Bar does not exist in TLabel", "Line 9: Invalid
// property value", "Line 12: Method FormCreate not found".
#pragma once

#include "formlib/Classes.h"
#include "formlib/IdentNames.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

struct TPropValue {
    enum TKind { vkInt, vkString, vkIdent, vkSet, vkTuple, vkReal, vkBinary } Kind = vkInt;
    int64_t Int = 0;
    double Real = 0;
    std::wstring Str;   // string or identifier
    std::vector<std::wstring> Idents;
    std::vector<int64_t> Ints;
    std::vector<uint8_t> Bytes;  // binary data, decoded

    // Each raises EReadError "Invalid property value" for another kind.
    int AsInt() const;
    // An integer or a real.
    double AsReal() const;
    bool AsBool() const;
    const std::wstring& AsString() const;
    const std::wstring& AsIdent() const;
    const std::vector<std::wstring>& AsSet() const;
    const std::vector<int64_t>& AsTuple(size_t Count) const;
    const std::vector<uint8_t>& AsBinary() const;
};

using TIdentNames = std::span<const TIdentName>;

// The value of the identifier the table names (compared case-blind).
int IdentValue(const TPropValue& Value, TIdentNames Names);
// The union of the values of the set's identifiers; each must be named.
int SetOfIdents(const TPropValue& Value, TIdentNames Names);

class TReader;
using TPropSetter = void (*)(TComponent* Instance, const TPropValue& Value, TReader& Reader);
using TComponentFactory = TComponent* (*)(TComponent* Owner);

template <class T>
TComponent* ComponentFactory(TComponent* Owner)
{
    return new T(Owner);
}

// Classes by name, each with its ancestor's name (empty for the root).
void RegisterComponentClass(const std::string& Name, const std::string& Ancestor, TComponentFactory Factory);
// A published property of a registered class; names compare case-blind.
// formlib/Published.h makes setters from a property's setter function.
void RegisterComponentProperty(const std::string& ClassName, const std::string& Property, TPropSetter Setter);
bool IsComponentClassRegistered(const std::string& Name);
// The names of the published properties of a registered class, its own
// first (in registration order), then its ancestors' nearest first, each
// name once and written as registered; empty for an unknown class.
std::vector<std::string> PublishedPropertyNames(const std::string& ClassName);

// A handler of the form a description names for an event.
struct TMethodEntry {
    const char* Name;
    const std::type_info* Type;
    void (*Assign)(void* Field, TComponent* Root);
};

// The entry for (Root*)->Method as an event of type Event.
template <class Event, auto Method, class Root>
TMethodEntry MethodEntry(const char* Name)
{
    return {Name, &typeid(Event), [](void* Field, TComponent* R) {
                *static_cast<Event*>(Field) = Event::template Bind<Method>(static_cast<Root*>(R));
            }};
}

struct TFormDescription {
    std::string_view Text;
    std::vector<TMethodEntry> Methods;
};

// Raised by a component reference to a name the form does not hold yet
// while the reader defers such references; the reader sets the property
// again once every component of the description exists.
struct TDeferredReference {};

class TReader {
public:
    TReader(TComponent* ARoot, const TFormDescription& ADescription) : Root(ARoot), Description(ADescription) {}
    TComponent* Root;
    const TFormDescription& Description;
    int Line = 0;
    // True while the description's components are still being made: a
    // reference to an unknown name raises TDeferredReference instead of
    // "Invalid property value".
    bool DeferReferences = false;

    // Binds the method the value names; raises EReadError when there is no
    // such method or it is of another event type.
    template <class Event>
    void BindEvent(Event& Field, const TPropValue& Value)
    {
        const TMethodEntry& M = FindMethod(Value.AsIdent(), typeid(Event));
        M.Assign(&Field, Root);
    }
    // The value of an identifier in a table of (name, value) pairs; a
    // constexpr TIdentName table with IdentValue and SetOfIdents spares the
    // table's allocation on every read.
    int EnumValue(const TPropValue& Value, const std::vector<std::pair<const wchar_t*, int>>& Table);
    // The union of the bits of a set's identifiers.
    int SetValue(const TPropValue& Value, const std::vector<std::pair<const wchar_t*, int>>& Table);

    void Read();

private:
    const TMethodEntry& FindMethod(const std::wstring& Name, const std::type_info& Type);
};

// Reads Description into Root (see the file's comment).
void ReadForm(TComponent* Root, const TFormDescription& Description);
