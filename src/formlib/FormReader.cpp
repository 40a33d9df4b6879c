/*
 * Turns the text of a form description into live components in two stages. Parser walks the text
 * once and builds a tree of CompiledNode, with classes and setters already looked up in the
 * registry; Builder replays that tree on the root object, creating nested components and calling
 * setters in the text's order. The registry must hold a class and its ancestors before a
 * description that uses them is read. Compiled keeps finished trees for reuse, and a change to the
 * registry makes them stale through RegistryGeneration.
 */
#include "formlib/FormReader.h"

#include "base/TextConv.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cwctype>
#include <map>
#include <memory>

namespace {

// Registry keys are folded with this, so class and property names match in any case. The cast to
// unsigned char is needed because toupper is undefined for negative values.
std::string Upper(std::string S)
{
    for (char& C : S) C = char(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

struct PropInfo {
    std::string Name;   // as registered
    TPropSetter Setter = nullptr;
    // Place among the class's properties, counted from 1. The map iterates by key, so
    // PublishedPropertyNames needs this to list them as they were registered.
    unsigned Order = 0;
};

struct ClassInfo {
    std::string Name, Ancestor;
    TComponentFactory Factory = nullptr;
    std::map<std::string, PropInfo> Props;   // by upper-case name
};

// The map is built on first use, so a registration that runs during static initialisation finds it
// ready. Entries are never erased and std::map keeps their addresses when others are added, which
// the ClassInfo pointers in compiled trees rely on.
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

}   // namespace

int TPropValue::AsInt() const
{
    if (Kind != vkInt) Invalid();
    // The parser lets numbers up to 0xFFFFFFFF through and the conversion wraps, so 0xFFFFFFFF
    // arrives as -1.
    return int(Int);
}

// A whole number is accepted where a real is wanted, so 2 and 2.0 give the same value. The reverse
// does not hold: AsInt refuses 2.0.
double TPropValue::AsReal() const
{
    if (Kind == vkReal) return Real;
    if (Kind != vkInt) Invalid();
    return double(Int);
}

// Only the bare words true and false count, in any case; the number 1 and the quoted "true" are
// both refused.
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

// The count must match exactly: a tuple with too few or too many numbers is refused rather than
// filled up or cut.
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

// Registering a name again replaces its ancestor and factory but leaves Props alone, so properties
// entered earlier under that name are kept.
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
    auto& Props = Classes()[Upper(ClassName)].Props;
    PropInfo& P = Props[Upper(Property)];
    // Props already counts the new entry here, so the first property gets 1 and the tenth gets 10.
    // An entry that has a setter keeps its place and only takes the new setter and spelling.
    if (!P.Setter) P.Order = unsigned(Props.size());
    P.Name = Property;
    P.Setter = Setter;
}

bool IsComponentClassRegistered(const std::string& Name)
{
    return Classes().count(Upper(Name)) != 0;
}

// Lists the class's own properties first, then those of each ancestor in turn. One that a
// descendant registers again appears once, at the descendant's place and in its spelling. An
// unregistered class gives an empty list.
std::vector<std::string> PublishedPropertyNames(const std::string& ClassName)
{
    std::vector<std::string> Names;
    std::vector<std::string> Seen;   // upper case
    auto It = Classes().find(Upper(ClassName));
    // The ancestor chain is bounded by the number of classes, so a class
    // registered as its own ancestor cannot loop.
    for (size_t Depth = 0; It != Classes().end() && Depth <= Classes().size(); ++Depth) {
        std::vector<const PropInfo*> Own;
        for (const auto& [Key, P] : It->second.Props)
            if (std::find(Seen.begin(), Seen.end(), Key) == Seen.end()) {
                Seen.push_back(Key);
                Own.push_back(&P);
            }
        std::sort(Own.begin(), Own.end(), [](const PropInfo* A, const PropInfo* B) { return A->Order < B->Order; });
        for (const PropInfo* P : Own) Names.push_back(P->Name);
        if (It->second.Ancestor.empty()) break;
        It = Classes().find(Upper(It->second.Ancestor));
    }
    return Names;
}

namespace {

// A table's (name, value) pairs, whichever way the table holds them.
const wchar_t* NameOf(const TIdentName& N) { return N.Name; }
int ValueOf(const TIdentName& N) { return N.Value; }
const wchar_t* NameOf(const std::pair<const wchar_t*, int>& N) { return N.first; }
int ValueOf(const std::pair<const wchar_t*, int>& N) { return N.second; }

template <class Table>
int FindIdent(const TPropValue& Value, const Table& Names)
{
    const std::wstring& Id = Value.AsIdent();
    for (const auto& N : Names)
        if (SameIdent(Id, NameOf(N))) return ValueOf(N);
    Invalid();
}

// The values are joined with OR, so a table used here must hold bit masks: names worth 1 and 4
// give 5, a repeated name changes nothing and an empty set gives 0. One unknown name rejects the
// whole value.
template <class Table>
int FindSet(const TPropValue& Value, const Table& Names)
{
    int Bits = 0;
    for (const std::wstring& Id : Value.AsSet()) {
        bool Found = false;
        for (const auto& N : Names)
            if (SameIdent(Id, NameOf(N))) {
                Bits |= ValueOf(N);
                Found = true;
            }
        if (!Found) Invalid();
    }
    return Bits;
}

}   // namespace

int IdentValue(const TPropValue& Value, TIdentNames Names) { return FindIdent(Value, Names); }
int SetOfIdents(const TPropValue& Value, TIdentNames Names) { return FindSet(Value, Names); }

int TReader::EnumValue(const TPropValue& Value, const std::vector<std::pair<const wchar_t*, int>>& Table)
{
    return FindIdent(Value, Table);
}

int TReader::SetValue(const TPropValue& Value, const std::vector<std::pair<const wchar_t*, int>>& Table)
{
    return FindSet(Value, Table);
}

const TMethodEntry& TReader::FindMethod(const std::wstring& Name, const std::type_info& Type)
{
    for (const TMethodEntry& M : Description.Methods)
        if (SameIdent(Name, Utf8ToWide(M.Name).c_str())) {
            // The type is compared before the entry is handed out, so a handler with another
            // signature than the caller asks for is an error. The first entry of that name
            // decides; later ones are not tried.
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

// Either Setter with Value or Child is filled, and Builder::Body tells them apart by Child. Line
// is kept so that an error raised while building can still name its place in the text.
struct CompiledItem {
    int Line = 0;
    TPropSetter Setter = nullptr;           // a property, or
    std::unique_ptr<CompiledNode> Child;    // a component inside this one
    TPropValue Value;
};

struct CompiledNode {
    std::wstring Name;
    // Points into the registry, so the tree sees the class's factory as it is when the form is
    // built, while setters are copied into the items when the text is compiled.
    ClassInfo* Info = nullptr;
    int Line = 0;
    std::vector<CompiledItem> Body;
};

// Splits the text into lines and tokens as it goes.
class Parser {
public:
    // Only a view is kept, so the text must outlive the parser. The tree it returns holds copies
    // and does not need the text.
    explicit Parser(std::string_view Text) : FText(Text) {}

    std::unique_ptr<CompiledNode> ReadRoot()
    {
        std::string Name, Class;
        if (!NextHeader(Name, Class)) throw Error("Form description is empty");
        auto Root = std::make_unique<CompiledNode>();
        // The factory is not checked for the root, because the object to fill already exists. That
        // is how a class registered without one, such as TForm, can head a description.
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
        // Info moves up the chain below, so the name is kept for the message to report the class
        // the description used and not the last ancestor searched. The nearest class that has the
        // property wins.
        std::string First = Info->Name;
        while (Info) {
            auto It = Info->Props.find(Key);
            if (It != Info->Props.end()) return It->second.Setter;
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

    // Dots belong to the identifier, which makes "Font.Name" one token that matches its registry
    // key.
    std::string Ident()
    {
        SkipSpaces();
        size_t Start = FPos;
        while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_' || FText[FPos] == '.')) ++FPos;
        if (Start == FPos) throw Error("Identifier expected");
        return std::string(FText.substr(Start, FPos - Start));
    }

    // Skips spaces but stops at a line break, so a set or a tuple has to stand on one line; only
    // base64 data may run over several.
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
        // The line break is checked but left unread. SkipBlank consumes and counts it later, so
        // FLine still names the line just parsed when the caller stores it or raises an error.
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
            // In a decimal number a letter ends the digits: "12ab" gives 12 and leaves "ab" for
            // the caller's next check to refuse.
            if (D >= Base) break;
            V = V * Base + D;
            // Tested after each digit, so V is at most 0xFFFFFFFF before the next multiplication
            // and cannot overflow 64 bits. The sign is applied at the end: "-0x10" gives -16.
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
                // Four characters carry 24 bits, less one byte for each padding sign. "QQ==" gives
                // the group 0x410000 with Padding 2, so only 0x41 is stored; "QUI=" has Padding 1
                // and stores 0x41 and 0x42.
                for (int I = 0; I < 3 - Padding; ++I) Out.push_back(uint8_t(Group >> (16 - 8 * I)));
                Group = 0;
                Count = 0;
                // A Padding above zero refuses further digits, and a new '=' needs two characters
                // before it, so only blanks and the closing '>' can follow.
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
                    // A backslash before n gives a line feed; before another character it gives
                    // that character itself, which is how a quote or a backslash gets into a
                    // string.
                    S += E == 'n' ? '\n' : E;
                } else {
                    S += D;
                }
            }
            V.Kind = TPropValue::vkString;
            // Converted as a whole once the string is complete, because a character may take
            // several UTF-8 bytes and the loop above collects single bytes.
            V.Str = Utf8ToWide(S);
        } else if (C == '<') {
            ++FPos;
            V.Kind = TPropValue::vkBinary;
            V.Bytes = Base64();
        } else if (C == '[') {
            ++FPos;
            V.Kind = TPropValue::vkSet;
            // The empty set has to be caught here, since the loop expects a name first. A tuple
            // has no such case, so "()" fails with "Number expected".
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
                // Number also accepts hexadecimal, so "0x1.5" would get this far and is refused
                // here. For "-1.5" Number has read -1, and the whole text from Start, sign
                // included, is read again as the real.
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
            // A name followed by ':' opens a nested component, and anything else must be an
            // assignment. The nested ReadBody consumes its own closing brace, so the loop goes on
            // with the enclosing component's next line.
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
            // Looked up while parsing, so a misspelt property is reported before any component has
            // been created.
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
        // The root takes the first slot, which the Loaded loop below skips because the root is
        // told last.
        FRead.push_back(FReader.Root);
        FReader.DeferReferences = true;
        try {
            Body(FReader.Root, Root);
        } catch (...) {
            // Cleared on failure too, so that the reader is not left in the deferring state after
            // the exception.
            FReader.DeferReferences = false;
            throw;
        }
        // Every component exists now: the references to later ones are
        // set, in the text's order, and a name still unknown is an error.
        FReader.DeferReferences = false;
        for (const TFixup& F : FFixups) Set(F.Instance, *F.Item);
        // Loaded runs only after the deferred references are set. The nested components hear it in
        // the order they were created, an enclosing one before those inside it, and the root once
        // they have all been told.
        for (size_t I = 1; I < FRead.size(); ++I) FRead[I]->Loaded();
        FReader.Root->Loaded();
    }

private:
    struct TFixup {
        TComponent* Instance;
        // Points into the compiled tree, which TReader::Read keeps alive until Build returns.
        const CompiledItem* Item;
    };

    // Adds the line number to whatever error a setter raises. A TDeferredReference has to pass
    // through to Body, so it must not derive from Exception, or the handlers here would turn it
    // into an error.
    void Set(TComponent* Instance, const CompiledItem& Item)
    {
        FReader.Line = Item.Line;
        try {
            Item.Setter(Instance, Item.Value, FReader);
        } catch (const EReadError& E) {
            throw LineError(Item.Line, E.Message());
        } catch (const Exception& E) {
            throw LineError(Item.Line, E.Message());
        }
    }

    void Body(TComponent* Instance, const CompiledNode& Node)
    {
        for (const CompiledItem& Item : Node.Body) {
            if (Item.Child) {
                Child(Instance, *Item.Child);
                continue;
            }
            try {
                Set(Instance, Item);
            } catch (const TDeferredReference&) {
                // The setter asked to be called again later, so the item is noted and the rest of
                // the body goes on. Build repeats the call with DeferReferences off.
                FFixups.push_back({Instance, &Item});
            }
        }
    }

    void Child(TComponent* Enclosing, const CompiledNode& Node)
    {
        // The factory gets the root however deep the component is nested; the enclosing component
        // becomes its parent further down.
        TComponent* C = Node.Info->Factory(FReader.Root);
        try {
            C->Loading();
            C->SetName(Node.Name);
        } catch (const Exception& E) {
            // The component is not in FRead yet and has no parent, so it is deleted here, and the
            // error names the line of its header.
            delete C;
            throw LineError(Node.Line, E.Message());
        }
        FRead.push_back(C);
        // The parent is set before the body is read, so the component's setters and its own
        // children find it in place.
        C->SetParentComponent(Enclosing);
        Body(C, Node);
    }

    TReader& FReader;
    std::vector<TComponent*> FRead;
    std::vector<TFixup> FFixups;
};

// Descriptions are compiled once per process: a form made for every
// instance then skips the text. An entry is keyed by where its text lies
// and checked against a copy of the text, and is compiled again after the
// class registry changed.
struct CacheEntry {
    // The address and length in the key do not prove that the text is the same, because a freed
    // buffer's address can be used again for another text. The copy settles it.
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
    // An entry that is stale, by generation or by text, is replaced under the same key. Callers
    // share ownership of the tree, so one that is still building from it is not disturbed by this
    // or by the clearing above.
    Cache[Key] = CacheEntry{std::string(Text), RegistryGeneration, Root};
    return Root;
}

}   // namespace

// Compiling comes first, so a syntax error, an unknown class or an unknown property is raised
// before the root object has been changed.
void TReader::Read()
{
    // Held while the form is built: a setter may register classes.
    const std::shared_ptr<const CompiledNode> Root = Compiled(Description.Text);
    Builder(*this).Build(*Root);
}

// Fills an object that the caller has already made. Builder does not compare the class in the
// text's header with the object's own, so the two have to agree for the setters to fit.
void ReadForm(TComponent* Root, const TFormDescription& Description)
{
    TReader R(Root, Description);
    R.Read();
}
