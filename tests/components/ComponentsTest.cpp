// The stand-in player control and media source filter as COM servers: their
// self-registration (called directly and through the system's regsvr32), the
// class key it writes and removes, object creation through COM, the class
// factory's contract, and the module lock count behind DllCanUnloadNow.
#include "framework/ComPtr.h"
#include "framework/Handles.h"
#include "tests/support/Processes.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

namespace vexa {
namespace {

struct Component {
    const char* label;         // test name suffix
    const wchar_t* fileName;   // as built into build/components/ and installed
    CLSID classId;
    const wchar_t* classIdText;
    bool offersDispatch;
};

const Component kComponents[] = {
    {"PlayerControl", L"VEXAPlayer.ocx",
     {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}},
     L"{C728DAB8-FDF5-4CD7-89DD-879D25794C77}", true},
    {"SourceFilter", L"vexafilter.dll",
     {0x839BF696, 0xED63, 0x4CE3, {0xB8, 0xB9, 0x8A, 0xF3, 0x3A, 0xDC, 0xCF, 0x43}},
     L"{839BF696-ED63-4ce3-B8B9-8AF33ADCCF43}", false},
};

using RegisterFn = HRESULT(STDAPICALLTYPE*)();
using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

std::wstring ClassKeyPath(const Component& c) { return std::wstring(L"CLSID\\") + c.classIdText; }

bool ClassKeyExists(const Component& c) {
    UniqueKey key;
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, ClassKeyPath(c).c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// A string value of the classes root; false when the key or value is missing
// or not a string.
bool ReadString(const std::wstring& subKey, const wchar_t* name, std::wstring* value) {
    DWORD bytes = 0;
    if (::RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return false;
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), name, RRF_RT_REG_SZ, nullptr, &text[0], &bytes) !=
        ERROR_SUCCESS)
        return false;
    text.resize(wcsnlen(text.c_str(), text.size()));
    *value = text;
    return true;
}

// Checks the class key a registration leaves: a readable name, the server at
// `serverPath` and the apartment threading model.
void ExpectRegisteredAt(const Component& c, const std::wstring& serverPath) {
    const std::wstring classKey = ClassKeyPath(c);
    std::wstring name;
    ASSERT_TRUE(ReadString(classKey, nullptr, &name)) << "no class key " << testing::PrintToString(classKey);
    EXPECT_FALSE(name.empty());
    std::wstring server;
    ASSERT_TRUE(ReadString(classKey + L"\\InprocServer32", nullptr, &server));
    EXPECT_EQ(::CompareStringOrdinal(server.c_str(), -1, serverPath.c_str(), -1, TRUE), CSTR_EQUAL)
        << testing::PrintToString(server) << " vs " << testing::PrintToString(serverPath);
    std::wstring model;
    ASSERT_TRUE(ReadString(classKey + L"\\InprocServer32", L"ThreadingModel", &model));
    EXPECT_EQ(model, L"Apartment");
}

// A private copy of the component in a fresh folder, so the registered path
// is provably the loaded file's own.
std::wstring CopyComponent(const Component& c, const std::wstring& folderName) {
    const std::wstring folder = test::FreshTestFolder(folderName + L"_" + c.fileName);
    const std::wstring copy = folder + c.fileName;
    const std::wstring built = test::BuildPath(std::wstring(L"components\\") + c.fileName);
    if (!::CopyFileW(built.c_str(), copy.c_str(), FALSE)) return std::wstring();
    return copy;
}

// The component loaded into this process with its four exports. Whatever a
// test leaves registered is unregistered when this goes.
class LoadedComponent {
public:
    explicit LoadedComponent(const std::wstring& path) : m_module(::LoadLibraryW(path.c_str())) {
        if (!m_module) return;
        m_register = Export<RegisterFn>("DllRegisterServer");
        m_unregister = Export<RegisterFn>("DllUnregisterServer");
        m_canUnload = Export<RegisterFn>("DllCanUnloadNow");
        m_getClassObject = Export<GetClassObjectFn>("DllGetClassObject");
    }
    ~LoadedComponent() {
        if (m_unregister) m_unregister();
    }
    LoadedComponent(const LoadedComponent&) = delete;
    LoadedComponent& operator=(const LoadedComponent&) = delete;

    bool ok() const { return m_register && m_unregister && m_canUnload && m_getClassObject; }
    HRESULT Register() const { return m_register(); }
    HRESULT Unregister() const { return m_unregister(); }
    HRESULT CanUnloadNow() const { return m_canUnload(); }
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) const { return m_getClassObject(clsid, iid, ppv); }

private:
    template <typename Fn>
    Fn Export(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m_module.get(), name)));
    }

    UniqueModule m_module;
    RegisterFn m_register = nullptr;
    RegisterFn m_unregister = nullptr;
    RegisterFn m_canUnload = nullptr;
    GetClassObjectFn m_getClassObject = nullptr;
};

std::wstring SystemProgram(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(folder) + L"\\" + name;
}

// Runs regsvr32 silently on `path` and returns its exit code (~0u when it did
// not start or did not end in time).
DWORD RunRegsvr32(const std::wstring& path, bool unregister) {
    test::TestProcess process;
    const std::wstring arguments = std::wstring(unregister ? L"/s /u " : L"/s ") + L"\"" + path + L"\"";
    if (!process.Start(SystemProgram(L"regsvr32.exe"), arguments)) return ~0u;
    DWORD exitCode = ~0u;
    if (!process.WaitExit(30000, &exitCode)) return ~0u;
    return exitCode;
}

class ComponentTest : public testing::TestWithParam<Component> {};

// --- self-registration ----------------------------------------------------------

TEST_P(ComponentTest, RegistrationWritesAndRemovesTheClassKey) {
    const Component& c = GetParam();
    const std::wstring copy = CopyComponent(c, L"selfreg");
    ASSERT_FALSE(copy.empty());
    LoadedComponent component(copy);
    ASSERT_TRUE(component.ok());

    ASSERT_EQ(component.Register(), S_OK);
    ExpectRegisteredAt(c, copy);
    // Registering again rewrites the same values.
    ASSERT_EQ(component.Register(), S_OK);
    ExpectRegisteredAt(c, copy);

    ASSERT_EQ(component.Unregister(), S_OK);
    EXPECT_FALSE(ClassKeyExists(c));
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(component.Unregister(), S_OK);
    EXPECT_FALSE(ClassKeyExists(c));
}

TEST_P(ComponentTest, RegisteredBySystemTool) {
    const Component& c = GetParam();
    const std::wstring copy = CopyComponent(c, L"regsvr32");
    ASSERT_FALSE(copy.empty());
    LoadedComponent component(copy);  // unregisters should a step below fail
    ASSERT_TRUE(component.ok());

    ASSERT_EQ(RunRegsvr32(copy, false), 0u);
    ExpectRegisteredAt(c, copy);
    ASSERT_EQ(RunRegsvr32(copy, true), 0u);
    EXPECT_FALSE(ClassKeyExists(c));
}

// --- objects through COM --------------------------------------------------------

TEST_P(ComponentTest, CreatedThroughComOnlyWhileRegistered) {
    const Component& c = GetParam();
    const std::wstring copy = CopyComponent(c, L"create");
    ASSERT_FALSE(copy.empty());
    LoadedComponent component(copy);
    ASSERT_TRUE(component.ok());
    ComInit com;
    ASSERT_TRUE(com.ok());

    ASSERT_EQ(component.Register(), S_OK);
    EXPECT_EQ(component.CanUnloadNow(), S_OK);
    {
        ComPtr<IUnknown> object;
        ASSERT_EQ(::CoCreateInstance(c.classId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()), S_OK);
        ASSERT_TRUE(object);
        // COM loaded the registered path, which is the library already in
        // this process, so its lock count is the one we can ask.
        EXPECT_EQ(component.CanUnloadNow(), S_FALSE);

        ComPtr<IDispatch> dispatch;
        const HRESULT hr = object.As(dispatch);
        if (c.offersDispatch) {
            ASSERT_EQ(hr, S_OK);
            UINT count = 99;
            EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
            EXPECT_EQ(count, 0u);
            // No type information, but members are found by name too: the
            // player's start of play is dispatch id 12.
            LPOLESTR name = const_cast<LPOLESTR>(L"Play");
            DISPID id = 0;
            EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
            EXPECT_EQ(id, 12);
            // The same object answers for IUnknown through either interface.
            ComPtr<IUnknown> again;
            ASSERT_EQ(dispatch.As(again), S_OK);
            EXPECT_EQ(again.get(), object.get());
        } else {
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_FALSE(dispatch);
        }
        ComPtr<IClassFactory> notThere;
        EXPECT_EQ(object.As(notThere), E_NOINTERFACE);
    }
    EXPECT_EQ(component.CanUnloadNow(), S_OK);

    ASSERT_EQ(component.Unregister(), S_OK);
    EXPECT_FALSE(ClassKeyExists(c));
    ComPtr<IUnknown> object;
    EXPECT_EQ(::CoCreateInstance(c.classId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()),
              REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(object);
}

TEST_P(ComponentTest, ClassFactoryContract) {
    const Component& c = GetParam();
    const std::wstring copy = CopyComponent(c, L"factory");
    ASSERT_FALSE(copy.empty());
    LoadedComponent component(copy);
    ASSERT_TRUE(component.ok());

    // Only its own class; the other component's class is not served here.
    const CLSID& otherClass = (::IsEqualCLSID(c.classId, kComponents[0].classId) ? kComponents[1] : kComponents[0]).classId;
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(component.GetClassObject(otherClass, IID_IClassFactory, factory.put_void()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(factory);

    ASSERT_EQ(component.GetClassObject(c.classId, IID_IClassFactory, factory.put_void()), S_OK);
    ASSERT_TRUE(factory);
    // A held factory keeps the library, as does LockServer.
    EXPECT_EQ(component.CanUnloadNow(), S_FALSE);

    ComPtr<IUnknown> outer;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.put_void()), S_OK);
    ComPtr<IUnknown> aggregated;
    EXPECT_EQ(factory->CreateInstance(outer.get(), IID_IUnknown, aggregated.put_void()), CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(aggregated);
    ComPtr<IUnknown> wrongInterface;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, wrongInterface.put_void()), E_NOINTERFACE);
    EXPECT_FALSE(wrongInterface);
    outer.reset();

    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(component.CanUnloadNow(), S_FALSE);
    ASSERT_EQ(component.GetClassObject(c.classId, IID_IUnknown, factory.put_void()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.reset();
    EXPECT_EQ(component.CanUnloadNow(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Components, ComponentTest, testing::ValuesIn(kComponents),
                         [](const testing::TestParamInfo<Component>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vexa
