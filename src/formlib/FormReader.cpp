#include "formlib/FormReader.h"

#include "formlib/Controls.h"
#include "formlib/Forms.h"
#include "formlib/Menus.h"
#include "base/TextConv.h"

#include <cctype>
#include <charconv>
#include <cwctype>
#include <map>
#include <memory>

namespace {

std::string Upper(std::string S)
{
    for (char& C : S) C = char(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

struct ClassInfo {
    std::string Name, Ancestor;
    TComponentFactory Factory = nullptr;
    std::map<std::string, TPropSetter> Props;
};

std::map<std::string, ClassInfo>& Classes()
{
    static std::map<std::string, ClassInfo> Map;
    return Map;
}

// Counts the changes to the registry: a description compiled before a
// change is compiled again.
unsigned RegistryGeneration = 0;

[[noreturn]] void Invalid()
{
    throw EReadError("Invalid property value");
}

bool SameIdent(const std::wstring& A, const wchar_t* B)
{
    size_t N = wcslen(B);
    if (A.size() != N) return false;
    for (size_t I = 0; I < N; ++I)
        if (std::towupper(A[I]) != std::towupper(B[I])) return false;
    return true;
}

void RegisterLibraryClasses();

}   // namespace

int TPropValue::AsInt() const
{
    if (Kind != vkInt) Invalid();
    return int(Int);
}

double TPropValue::AsReal() const
{
    if (Kind == vkReal) return Real;
    if (Kind != vkInt) Invalid();
    return double(Int);
}

bool TPropValue::AsBool() const
{
    if (Kind == vkIdent) {
        if (SameIdent(Str, L"true")) return true;
        if (SameIdent(Str, L"false")) return false;
    }
    Invalid();
}

const std::wstring& TPropValue::AsString() const
{
    if (Kind != vkString) Invalid();
    return Str;
}

const std::wstring& TPropValue::AsIdent() const
{
    if (Kind != vkIdent) Invalid();
    return Str;
}

const std::vector<std::wstring>& TPropValue::AsSet() const
{
    if (Kind != vkSet) Invalid();
    return Idents;
}

const std::vector<int64_t>& TPropValue::AsTuple(size_t Count) const
{
    if (Kind != vkTuple || Ints.size() != Count) Invalid();
    return Ints;
}

const std::vector<uint8_t>& TPropValue::AsBinary() const
{
    if (Kind != vkBinary) Invalid();
    return Bytes;
}

void RegisterComponentClass(const std::string& Name, const std::string& Ancestor, TComponentFactory Factory)
{
    ++RegistryGeneration;
    ClassInfo& C = Classes()[Upper(Name)];
    C.Name = Name;
    C.Ancestor = Ancestor;
    C.Factory = Factory;
}

void RegisterComponentProperty(const std::string& ClassName, const std::string& Property, TPropSetter Setter)
{
    ++RegistryGeneration;
    Classes()[Upper(ClassName)].Props[Upper(Property)] = Setter;
}

bool IsComponentClassRegistered(const std::string& Name)
{
    RegisterLibraryClasses();
    return Classes().count(Upper(Name)) != 0;
}

int TReader::EnumValue(const TPropValue& Value, const std::vector<std::pair<const wchar_t*, int>>& Table)
{
    const std::wstring& Id = Value.AsIdent();
    for (auto& [Name, V] : Table)
        if (SameIdent(Id, Name)) return V;
    Invalid();
}

int TReader::SetValue(const TPropValue& Value, const std::vector<std::pair<const wchar_t*, int>>& Table)
{
    int Bits = 0;
    for (const std::wstring& Id : Value.AsSet()) {
        bool Found = false;
        for (auto& [Name, V] : Table)
            if (SameIdent(Id, Name)) {
                Bits |= V;
                Found = true;
            }
        if (!Found) Invalid();
    }
    return Bits;
}

const TMethodEntry& TReader::FindMethod(const std::wstring& Name, const std::type_info& Type)
{
    for (const TMethodEntry& M : Description.Methods)
        if (SameIdent(Name, Utf8ToWide(M.Name).c_str())) {
            if (*M.Type != Type) throw EReadError("Method " + WideToUtf8(Name) + " has an incompatible type");
            return M;
        }
    throw EReadError("Method " + WideToUtf8(Name) + " not found");
}

namespace {

EReadError LineError(int Line, const std::string& Message)
{
    return EReadError("Line " + std::to_string(Line) + ": " + Message);
}

// A description as read from its text, with every class and property
// already looked up: a form is made from it by creating the components and
// calling the setters in the text's order, with no text left to read.
struct CompiledNode;

struct CompiledItem {
    int Line = 0;
    TPropSetter Setter = nullptr;           // a property, or
    std::unique_ptr<CompiledNode> Child;    // a component inside this one
    TPropValue Value;
};

struct CompiledNode {
    std::wstring Name;
    ClassInfo* Info = nullptr;
    int Line = 0;
    std::vector<CompiledItem> Body;
};

// Splits the text into lines and tokens as it goes.
class Parser {
public:
    explicit Parser(std::string_view Text) : FText(Text) {}

    std::unique_ptr<CompiledNode> ReadRoot()
    {
        std::string Name, Class;
        if (!NextHeader(Name, Class)) throw Error("Form description is empty");
        auto Root = std::make_unique<CompiledNode>();
        Root->Info = Find(Class);
        Root->Name = Utf8ToWide(Name);
        Root->Line = FLine;
        ReadBody(*Root);
        SkipBlank();
        if (FPos < FText.size()) throw Error("Text after the end of the form");
        return Root;
    }

private:
    EReadError Error(const std::string& Message) { return LineError(FLine, Message); }

    ClassInfo* Find(const std::string& Class)
    {
        auto It = Classes().find(Upper(Class));
        if (It == Classes().end()) throw Error("Class " + Class + " not found");
        return &It->second;
    }

    TPropSetter FindProp(ClassInfo* Info, const std::string& Prop)
    {
        std::string Key = Upper(Prop);
        std::string First = Info->Name;
        while (Info) {
            auto It = Info->Props.find(Key);
            if (It != Info->Props.end()) return It->second;
            if (Info->Ancestor.empty()) break;
            auto A = Classes().find(Upper(Info->Ancestor));
            Info = A == Classes().end() ? nullptr : &A->second;
        }
        throw Error("Property " + Prop + " does not exist in " + First);
    }

    void SkipSpaces()
    {
        while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' || FText[FPos] == '\r')) ++FPos;
    }

    // Past empty lines and comments.
    void SkipBlank()
    {
        while (true) {
            SkipSpaces();
            if (FPos >= FText.size()) return;
            if (FText[FPos] == '\n') {
                ++FPos;
                ++FLine;
                continue;
            }
            if (FText[FPos] == '#') {
                while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
                continue;
            }
            return;
        }
    }

    std::string Ident()
    {
        SkipSpaces();
        size_t Start = FPos;
        while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_' || FText[FPos] == '.')) ++FPos;
        if (Start == FPos) throw Error("Identifier expected");
        return std::string(FText.substr(Start, FPos - Start));
    }

    bool Peek(char C)
    {
        SkipSpaces();
        return FPos < FText.size() && FText[FPos] == C;
    }

    void Expect(char C)
    {
        if (!Peek(C)) throw Error(std::string("'") + C + "' expected");
        ++FPos;
    }

    void EndOfLine()
    {
        SkipSpaces();
        if (FPos < FText.size() && FText[FPos] == '#')
            while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
        if (FPos < FText.size() && FText[FPos] != '\n') throw Error("End of line expected");
    }

    bool NextHeader(std::string& Name, std::string& Class)
    {
        SkipBlank();
        if (FPos >= FText.size()) return false;
        Name = Ident();
        Expect(':');
        Class = Ident();
        Expect('{');
        EndOfLine();
        return true;
    }

    int64_t Number()
    {
        SkipSpaces();
        bool Neg = false;
        if (FPos < FText.size() && FText[FPos] == '-') {
            Neg = true;
            ++FPos;
        }
        int Base = 10;
        if (FText.substr(FPos, 2) == "0x" || FText.substr(FPos, 2) == "0X") {
            Base = 16;
            FPos += 2;
        }
        size_t Start = FPos;
        int64_t V = 0;
        while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) {
            char C = FText[FPos];
            int D = std::isdigit(static_cast<unsigned char>(C)) ? C - '0' : (std::tolower(C) - 'a' + 10);
            if (D >= Base) break;
            V = V * Base + D;
            if (V > 0xFFFFFFFFLL) throw Error("Number out of range");
            ++FPos;
        }
        if (Start == FPos) throw Error("Number expected");
        return Neg ? -V : V;
    }

    // Base64 up to the closing '>', over line breaks and spaces.
    std::vector<uint8_t> Base64()
    {
        std::vector<uint8_t> Out;
        uint32_t Group = 0;
        int Count = 0, Padding = 0;
        while (true) {
            if (FPos >= FText.size()) throw Error("Unterminated binary value");
            const char C = FText[FPos++];
            if (C == '>') break;
            if (C == '\n') {
                ++FLine;
                continue;
            }
            if (C == ' ' || C == '\t' || C == '\r') continue;
            int D;
            if (C >= 'A' && C <= 'Z') D = C - 'A';
            else if (C >= 'a' && C <= 'z') D = C - 'a' + 26;
            else if (C >= '0' && C <= '9') D = C - '0' + 52;
            else if (C == '+') D = 62;
            else if (C == '/') D = 63;
            else if (C == '=' && Count >= 2) D = -1;
            else throw Error("Invalid base64 data");
            // Nothing but padding may follow padding.
            if (Padding > 0 && D >= 0) throw Error("Invalid base64 data");
            if (D < 0) {
                ++Padding;
                D = 0;
            }
            Group = Group << 6 | uint32_t(D);
            if (++Count == 4) {
                for (int I = 0; I < 3 - Padding; ++I) Out.push_back(uint8_t(Group >> (16 - 8 * I)));
                Group = 0;
                Count = 0;
                if (Padding > 0) Padding = 3; // the data has ended
            }
        }
        if (Count != 0) throw Error("Invalid base64 data");
        return Out;
    }

    TPropValue Value()
    {
        SkipSpaces();
        if (FPos >= FText.size()) throw Error("Value expected");
        TPropValue V;
        char C = FText[FPos];
        if (C == '"') {
            ++FPos;
            std::string S;
            while (true) {
                if (FPos >= FText.size() || FText[FPos] == '\n') throw Error("Unterminated string");
                char D = FText[FPos++];
                if (D == '"') break;
                if (D == '\\' && FPos < FText.size()) {
                    char E = FText[FPos++];
                    S += E == 'n' ? '\n' : E;
                } else {
                    S += D;
                }
            }
            V.Kind = TPropValue::vkString;
            V.Str = Utf8ToWide(S);
        } else if (C == '<') {
            ++FPos;
            V.Kind = TPropValue::vkBinary;
            V.Bytes = Base64();
        } else if (C == '[') {
            ++FPos;
            V.Kind = TPropValue::vkSet;
            if (!Peek(']'))
                while (true) {
                    V.Idents.push_back(Utf8ToWide(Ident()));
                    if (Peek(']')) break;
                    Expect(',');
                }
            Expect(']');
        } else if (C == '(') {
            ++FPos;
            V.Kind = TPropValue::vkTuple;
            while (true) {
                V.Ints.push_back(Number());
                if (Peek(')')) break;
                Expect(',');
            }
            Expect(')');
        } else if (C == '-' || std::isdigit(static_cast<unsigned char>(C))) {
            size_t Start = FPos;
            V.Kind = TPropValue::vkInt;
            V.Int = Number();
            if (FPos < FText.size() && FText[FPos] == '.') {
                // A decimal real: the integer part read above, then the
                // fraction; from_chars so the locale cannot change the point.
                size_t Dot = FPos++;
                size_t Digits = FPos;
                while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
                bool Hex = FText.substr(Start, Dot - Start).find_first_of("xX") != std::string_view::npos;
                if (Digits == FPos || Hex) throw Error("Number expected");
                double R = 0;
                const char* First = FText.data() + Start;
                auto Res = std::from_chars(First, FText.data() + FPos, R);
                if (Res.ec != std::errc() || Res.ptr != FText.data() + FPos) throw Error("Number expected");
                V.Kind = TPropValue::vkReal;
                V.Real = R;
                V.Int = 0;
            }
        } else {
            V.Kind = TPropValue::vkIdent;
            V.Str = Utf8ToWide(Ident());
        }
        return V;
    }

    void ReadBody(CompiledNode& Node)
    {
        while (true) {
            SkipBlank();
            if (FPos >= FText.size()) throw Error("'}' expected");
            if (FText[FPos] == '}') {
                ++FPos;
                EndOfLine();
                return;
            }
            std::string Name = Ident();
            if (Peek(':')) {
                ++FPos;
                std::string Class = Ident();
                Expect('{');
                EndOfLine();
                CompiledItem& Item = Node.Body.emplace_back();
                Item.Line = FLine;
                Item.Child = std::make_unique<CompiledNode>();
                CompiledNode& C = *Item.Child;
                C.Info = Find(Class);
                if (!C.Info->Factory) throw Error("Class " + Class + " cannot be created");
                C.Name = Utf8ToWide(Name);
                C.Line = FLine;
                ReadBody(C);
                continue;
            }
            Expect('=');
            TPropValue V = Value();
            EndOfLine();
            CompiledItem& Item = Node.Body.emplace_back();
            Item.Line = FLine;
            Item.Setter = FindProp(Node.Info, Name);
            Item.Value = std::move(V);
        }
    }

    std::string_view FText;
    size_t FPos = 0;
    int FLine = 1;
};

// Makes the form of a compiled description: each component through its
// factory, its values through the setters, in the text's order.
class Builder {
public:
    explicit Builder(TReader& R) : FReader(R) {}

    void Build(const CompiledNode& Root)
    {
        FReader.Root->SetName(Root.Name);
        FReader.Root->Loading();
        FRead.push_back(FReader.Root);
        Body(FReader.Root, Root);
        for (size_t I = 1; I < FRead.size(); ++I) FRead[I]->Loaded();
        FReader.Root->Loaded();
    }

private:
    void Body(TComponent* Instance, const CompiledNode& Node)
    {
        for (const CompiledItem& Item : Node.Body) {
            if (Item.Child) {
                Child(Instance, *Item.Child);
                continue;
            }
            FReader.Line = Item.Line;
            try {
                Item.Setter(Instance, Item.Value, FReader);
            } catch (const EReadError& E) {
                throw LineError(Item.Line, E.Message());
            } catch (const Exception& E) {
                throw LineError(Item.Line, E.Message());
            }
        }
    }

    void Child(TComponent* Enclosing, const CompiledNode& Node)
    {
        TComponent* C = Node.Info->Factory(FReader.Root);
        try {
            C->Loading();
            C->SetName(Node.Name);
        } catch (const Exception& E) {
            delete C;
            throw LineError(Node.Line, E.Message());
        }
        FRead.push_back(C);
        auto* Control = dynamic_cast<TControl*>(C);
        auto* Parent = dynamic_cast<TWinControl*>(Enclosing);
        if (Control && Parent) Control->SetParent(Parent);
        // Menu items nest in their menu or their parent item.
        if (auto* Item = dynamic_cast<TMenuItem*>(C)) {
            if (auto* Menu = dynamic_cast<TMenu*>(Enclosing)) Menu->Items()->Add(Item);
            else if (auto* ParentItem = dynamic_cast<TMenuItem*>(Enclosing)) ParentItem->Add(Item);
        }
        Body(C, Node);
    }

    TReader& FReader;
    std::vector<TComponent*> FRead;
};

// Descriptions are compiled once per process: a form made for every
// instance then skips the text. An entry is keyed by where its text lies
// and checked against a copy of the text, and is compiled again after the
// class registry changed.
struct CacheEntry {
    std::string Text;
    unsigned Generation = 0;
    std::shared_ptr<const CompiledNode> Root;
};

std::shared_ptr<const CompiledNode> Compiled(std::string_view Text)
{
    static std::map<std::pair<const char*, size_t>, CacheEntry> Cache;
    const auto Key = std::make_pair(Text.data(), Text.size());
    auto It = Cache.find(Key);
    if (It != Cache.end() && It->second.Generation == RegistryGeneration && It->second.Text == Text)
        return It->second.Root;
    std::shared_ptr<const CompiledNode> Root = Parser(Text).ReadRoot();
    // Texts made on the fly (a test's, a tool's) must not pile up.
    if (Cache.size() >= 64) Cache.clear();
    Cache[Key] = CacheEntry{std::string(Text), RegistryGeneration, Root};
    return Root;
}

// --- the library's own classes ------------------------------------------------

template <class T>
T* As(TComponent* C)
{
    return static_cast<T*>(C);
}

const std::vector<std::pair<const wchar_t*, int>>& AutoFlagNames()
{
    static const std::vector<std::pair<const wchar_t*, int>> Names{
        {L"maAutomatic", maAutomatic}, {L"maManual", maManual}, {L"maParent", maParent}};
    return Names;
}

TColor ColorValue(const TPropValue& V)
{
    if (V.Kind == TPropValue::vkInt) return TColor(V.Int);
    TColor C;
    if (IdentToColor(V.AsIdent(), C)) return C;
    Invalid();
}

void RegisterLibraryClasses()
{
    static bool Done = false;
    if (Done) return;
    Done = true;
    RegisterComponentClass("TComponent", "", nullptr);
    RegisterComponentProperty("TComponent", "Tag", [](TComponent* C, const TPropValue& V, TReader&) { C->Tag = V.AsInt(); });

    RegisterComponentClass("TControl", "TComponent", nullptr);
    auto P = [](const char* Name, TPropSetter S) { RegisterComponentProperty("TControl", Name, S); };
    P("Left", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetLeft(V.AsInt()); });
    P("Top", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetTop(V.AsInt()); });
    P("Width", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetWidth(V.AsInt()); });
    P("Height", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetHeight(V.AsInt()); });
    P("ClientWidth", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetClientWidth(V.AsInt()); });
    P("ClientHeight", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetClientHeight(V.AsInt()); });
    P("Caption", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetText(V.AsString()); });
    P("Text", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetText(V.AsString()); });
    P("Hint", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetHint(V.AsString()); });
    P("Visible", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetVisible(V.AsBool()); });
    P("Enabled", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetEnabled(V.AsBool()); });
    P("Color", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetColor(ColorValue(V)); });
    P("ParentColor", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetParentColor(V.AsBool()); });
    P("ParentFont", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetParentFont(V.AsBool()); });
    P("ShowHint", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetShowHint(V.AsBool()); });
    P("ParentShowHint", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetParentShowHint(V.AsBool()); });
    P("Cursor", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetCursor(TCursor(V.AsInt())); });
    P("Font.Name", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->Font()->SetName(V.AsString()); });
    P("Font.Height", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->Font()->SetHeight(V.AsInt()); });
    P("Font.Size", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->Font()->SetSize(V.AsInt()); });
    P("Font.Color", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->Font()->SetColor(ColorValue(V)); });
    P("Font.Charset", [](TComponent* C, const TPropValue& V, TReader& R) {
        int Cs = V.Kind == TPropValue::vkInt ? V.AsInt()
                                              : R.EnumValue(V, {{L"DEFAULT_CHARSET", DEFAULT_CHARSET}, {L"ANSI_CHARSET", ANSI_CHARSET},
                                                                {L"SYMBOL_CHARSET", SYMBOL_CHARSET}, {L"OEM_CHARSET", OEM_CHARSET}});
        As<TControl>(C)->Font()->SetCharset(uint8_t(Cs));
    });
    P("Font.Style", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TControl>(C)->Font()->SetStyle(TFontStyles(R.SetValue(
            V, {{L"fsBold", fsBold}, {L"fsItalic", fsItalic}, {L"fsUnderline", fsUnderline}, {L"fsStrikeOut", fsStrikeOut}})));
    });
    P("Align", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TControl>(C)->SetAlign(TAlign(R.EnumValue(V, {{L"alNone", alNone}, {L"alTop", alTop}, {L"alBottom", alBottom},
                                                         {L"alLeft", alLeft}, {L"alRight", alRight}, {L"alClient", alClient},
                                                         {L"alCustom", alCustom}})));
    });
    P("Anchors", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TControl>(C)->SetAnchors(
            TAnchors(R.SetValue(V, {{L"akLeft", akLeft}, {L"akTop", akTop}, {L"akRight", akRight}, {L"akBottom", akBottom}})));
    });
    P("AlignWithMargins", [](TComponent* C, const TPropValue& V, TReader&) { As<TControl>(C)->SetAlignWithMargins(V.AsBool()); });
    P("Margins", [](TComponent* C, const TPropValue& V, TReader&) {
        auto& T = V.AsTuple(4);
        As<TControl>(C)->Margins()->SetBounds(int(T[0]), int(T[1]), int(T[2]), int(T[3]));
    });
    P("PopupMenu", [](TComponent* C, const TPropValue& V, TReader& R) {
        auto* M = dynamic_cast<TPopupMenu*>(R.Root->FindComponent(V.AsIdent()));
        if (!M) Invalid();
        As<TControl>(C)->SetPopupMenu(M);
    });
    P("OnClick", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnClick, V); });
    P("OnDblClick", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnDblClick, V); });
    P("OnMouseDown", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseDown, V); });
    P("OnMouseUp", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseUp, V); });
    P("OnMouseMove", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseMove, V); });
    P("OnMouseWheel", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseWheel, V); });
    P("OnMouseEnter", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseEnter, V); });
    P("OnMouseLeave", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseLeave, V); });
    P("OnResize", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnResize, V); });
    P("OnContextPopup", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnContextPopup, V); });
    P("OnMouseWheelUp", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseWheelUp, V); });
    P("OnMouseWheelDown", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnMouseWheelDown, V); });
    P("OnCanResize", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TControl>(C)->OnCanResize, V); });

    RegisterComponentClass("TWinControl", "TControl", nullptr);
    auto W = [](const char* Name, TPropSetter S) { RegisterComponentProperty("TWinControl", Name, S); };
    W("TabStop", [](TComponent* C, const TPropValue& V, TReader&) { As<TWinControl>(C)->SetTabStop(V.AsBool()); });
    W("TabOrder", [](TComponent* C, const TPropValue& V, TReader&) { As<TWinControl>(C)->SetTabOrder(V.AsInt()); });
    W("Padding", [](TComponent* C, const TPropValue& V, TReader&) {
        auto& T = V.AsTuple(4);
        As<TWinControl>(C)->Padding()->SetBounds(int(T[0]), int(T[1]), int(T[2]), int(T[3]));
    });
    W("OnKeyDown", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TWinControl>(C)->OnKeyDown, V); });
    W("OnKeyUp", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TWinControl>(C)->OnKeyUp, V); });
    W("OnKeyPress", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TWinControl>(C)->OnKeyPress, V); });
    W("OnEnter", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TWinControl>(C)->OnEnter, V); });
    W("OnExit", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TWinControl>(C)->OnExit, V); });

    RegisterComponentClass("TGraphicControl", "TControl", &ComponentFactory<TGraphicControl>);
    RegisterComponentClass("TCustomControl", "TWinControl", &ComponentFactory<TCustomControl>);

    RegisterComponentClass("TCustomForm", "TWinControl", nullptr);
    RegisterComponentClass("TForm", "TCustomForm", nullptr);
    auto F = [](const char* Name, TPropSetter S) { RegisterComponentProperty("TCustomForm", Name, S); };
    F("BorderStyle", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TCustomForm>(C)->SetBorderStyle(TFormBorderStyle(R.EnumValue(
            V, {{L"bsNone", 0}, {L"bsSingle", 1}, {L"bsSizeable", 2}, {L"bsDialog", 3}, {L"bsToolWindow", 4}, {L"bsSizeToolWin", 5}})));
    });
    F("BorderIcons", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TCustomForm>(C)->SetBorderIcons(TBorderIcons(R.SetValue(
            V, {{L"biSystemMenu", biSystemMenu}, {L"biMinimize", biMinimize}, {L"biMaximize", biMaximize}, {L"biHelp", biHelp}})));
    });
    F("Position", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TCustomForm>(C)->SetPosition(TPosition(R.EnumValue(
            V, {{L"poDesigned", poDesigned}, {L"poDefault", poDefault}, {L"poDefaultPosOnly", poDefaultPosOnly},
                {L"poDefaultSizeOnly", poDefaultSizeOnly}, {L"poScreenCenter", poScreenCenter}, {L"poDesktopCenter", poDesktopCenter},
                {L"poMainFormCenter", poMainFormCenter}, {L"poOwnerFormCenter", poOwnerFormCenter}})));
    });
    F("WindowState", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TCustomForm>(C)->SetWindowState(
            TWindowState(R.EnumValue(V, {{L"wsNormal", wsNormal}, {L"wsMinimized", wsMinimized}, {L"wsMaximized", wsMaximized}})));
    });
    F("FormStyle", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TCustomForm>(C)->SetFormStyle(TFormStyle(
            R.EnumValue(V, {{L"fsNormal", fsNormal}, {L"fsMDIChild", fsMDIChild}, {L"fsMDIForm", fsMDIForm}, {L"fsStayOnTop", fsStayOnTop}})));
    });
    F("Scaled", [](TComponent* C, const TPropValue& V, TReader&) { As<TCustomForm>(C)->Scaled = V.AsBool(); });
    F("PixelsPerInch", [](TComponent* C, const TPropValue& V, TReader&) { As<TCustomForm>(C)->PixelsPerInch = V.AsInt(); });
    F("TextHeight", [](TComponent* C, const TPropValue& V, TReader&) { As<TCustomForm>(C)->TextHeight = V.AsInt(); });
    F("OldCreateOrder", [](TComponent* C, const TPropValue& V, TReader&) { As<TCustomForm>(C)->OldCreateOrder = V.AsBool(); });
    F("KeyPreview", [](TComponent* C, const TPropValue& V, TReader&) { As<TCustomForm>(C)->KeyPreview = V.AsBool(); });
    F("ScreenSnap", [](TComponent* C, const TPropValue& V, TReader&) { As<TCustomForm>(C)->ScreenSnap = V.AsBool(); });
    F("SnapBuffer", [](TComponent* C, const TPropValue& V, TReader&) { As<TCustomForm>(C)->SnapBuffer = V.AsInt(); });
    F("DefaultMonitor", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TCustomForm>(C)->DefaultMonitor = TDefaultMonitor(R.EnumValue(
            V, {{L"dmDesktop", dmDesktop}, {L"dmPrimary", dmPrimary}, {L"dmMainForm", dmMainForm}, {L"dmActiveForm", dmActiveForm}}));
    });
    F("ActiveControl", [](TComponent* C, const TPropValue& V, TReader& R) {
        auto* A = dynamic_cast<TWinControl*>(R.Root->FindComponent(V.AsIdent()));
        if (!A) Invalid();
        As<TCustomForm>(C)->SetActiveControl(A);
    });
    F("OnCreate", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnCreate, V); });
    F("OnDestroy", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnDestroy, V); });
    F("OnShow", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnShow, V); });
    F("OnHide", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnHide, V); });
    F("OnActivate", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnActivate, V); });
    F("OnDeactivate", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnDeactivate, V); });
    F("OnPaint", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnPaint, V); });
    F("OnClose", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnClose, V); });
    F("OnCloseQuery", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TCustomForm>(C)->OnCloseQuery, V); });

    RegisterComponentClass("TMenu", "TComponent", nullptr);
    auto MN = [](const char* Name, TPropSetter S) { RegisterComponentProperty("TMenu", Name, S); };
    MN("AutoLineReduction", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TMenu>(C)->SetAutoLineReduction(TMenuItemAutoFlag(R.EnumValue(V, AutoFlagNames())));
    });
    RegisterComponentClass("TPopupMenu", "TMenu", &ComponentFactory<TPopupMenu>);
    auto PM = [](const char* Name, TPropSetter S) { RegisterComponentProperty("TPopupMenu", Name, S); };
    PM("Alignment", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TPopupMenu>(C)->SetAlignment(
            TPopupAlignment(R.EnumValue(V, {{L"paLeft", paLeft}, {L"paRight", paRight}, {L"paCenter", paCenter}})));
    });
    PM("AutoPopup", [](TComponent* C, const TPropValue& V, TReader&) { As<TPopupMenu>(C)->AutoPopup = V.AsBool(); });
    PM("TrackButton", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TPopupMenu>(C)->TrackButton = TTrackButton(R.EnumValue(V, {{L"tbRightButton", tbRightButton}, {L"tbLeftButton", tbLeftButton}}));
    });
    PM("HelpContext", [](TComponent* C, const TPropValue& V, TReader&) { As<TPopupMenu>(C)->HelpContext = V.AsInt(); });
    PM("OnPopup", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TPopupMenu>(C)->OnPopup, V); });

    RegisterComponentClass("TMenuItem", "TComponent", &ComponentFactory<TMenuItem>);
    auto MI = [](const char* Name, TPropSetter S) { RegisterComponentProperty("TMenuItem", Name, S); };
    MI("Caption", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetCaption(V.AsString()); });
    MI("Checked", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetChecked(V.AsBool()); });
    MI("RadioItem", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetRadioItem(V.AsBool()); });
    MI("GroupIndex", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetGroupIndex(V.AsInt()); });
    MI("AutoCheck", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetAutoCheck(V.AsBool()); });
    MI("Default", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetDefault(V.AsBool()); });
    MI("Enabled", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetEnabled(V.AsBool()); });
    MI("Visible", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetVisible(V.AsBool()); });
    MI("Break", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TMenuItem>(C)->SetBreak(TMenuBreak(R.EnumValue(V, {{L"mbNone", mbNone}, {L"mbBreak", mbBreak}, {L"mbBarBreak", mbBarBreak}})));
    });
    // A number, or the text of the shortcut ("Ctrl+S").
    MI("ShortCut", [](TComponent* C, const TPropValue& V, TReader&) {
        TShortCut SC = V.Kind == TPropValue::vkInt ? TShortCut(V.AsInt()) : TextToShortCut(V.AsString());
        if (SC == 0 && V.Kind != TPropValue::vkInt) Invalid();
        As<TMenuItem>(C)->SetShortCut(SC);
    });
    MI("Hint", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetHint(V.AsString()); });
    MI("HelpContext", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetHelpContext(V.AsInt()); });
    MI("ImageIndex", [](TComponent* C, const TPropValue& V, TReader&) { As<TMenuItem>(C)->SetImageIndex(V.AsInt()); });
    MI("AutoLineReduction", [](TComponent* C, const TPropValue& V, TReader& R) {
        As<TMenuItem>(C)->SetAutoLineReduction(TMenuItemAutoFlag(R.EnumValue(V, AutoFlagNames())));
    });
    MI("OnClick", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TMenuItem>(C)->OnClick, V); });
    MI("OnMeasureItem", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TMenuItem>(C)->OnMeasureItem, V); });
    MI("OnDrawItem", [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TMenuItem>(C)->OnDrawItem, V); });
    MI("OnAdvancedDrawItem",
       [](TComponent* C, const TPropValue& V, TReader& R) { R.BindEvent(As<TMenuItem>(C)->OnAdvancedDrawItem, V); });
}

}   // namespace

void TReader::Read()
{
    RegisterLibraryClasses();
    // Held while the form is built: a setter may register classes.
    const std::shared_ptr<const CompiledNode> Root = Compiled(Description.Text);
    Builder(*this).Build(*Root);
}

void ReadForm(TComponent* Root, const TFormDescription& Description)
{
    TReader R(Root, Description);
    R.Read();
}
