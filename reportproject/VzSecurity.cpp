/*
 * Class information, user checks and start-up registration for the report security controllers.
 * Each StaticClass builds its TVizeClass on first call and keeps it for the rest of the run; the
 * two concrete classes name the abstract base as parent. The simple controller checks against its
 * name=password lines, which are read and written through DefineProperties as one binary property.
 * The lookup controller filters its data view down to the user and reads the password from the
 * matching row.
 */
#include "reportproject/VzSecurity.h"

#include "platform/core/Streams.h"
#include "platform/core/Strings.h"
#include "report/ReportDefs.h"
#include "reportproject/VzUtil.h"

TVizeClassRef TVizeBaseSecurity::StaticClass() {
    // No constructor is given, so the abstract base cannot be built by name.
    static const TVizeClass cls("TVizeBaseSecurity", TVizeDataObject::StaticClass(), nullptr, true);
    return &cls;
}

TVizeClassRef TVizeSimpleSecurity::StaticClass() {
    // The lambda runs once, as the function-local static is initialised, so the properties are
    // added only on the first call.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeSimpleSecurity", TVizeBaseSecurity::StaticClass(),
                                 [](TComponent* owner) { return new TVizeSimpleSecurity(owner); }, true);
        TVizeProps<TVizeSimpleSecurity>(*c).Boolean("CaseMatters", &TVizeSimpleSecurity::CaseMatters,
                                                    &TVizeSimpleSecurity::SetCaseMatters);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeLookupSecurity::StaticClass() {
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeLookupSecurity", TVizeBaseSecurity::StaticClass(),
                                 [](TComponent* owner) { return new TVizeLookupSecurity(owner); }, true);
        TVizeProps<TVizeLookupSecurity>(*c)
            .Object<TVizeBaseDataView>("DataView", &TVizeLookupSecurity::DataView, &TVizeLookupSecurity::SetDataView)
            .String("UserField", &TVizeLookupSecurity::UserField, &TVizeLookupSecurity::SetUserField)
            .String("PasswordField", &TVizeLookupSecurity::PasswordField, &TVizeLookupSecurity::SetPasswordField);
        return c;
    }();
    return cls;
}

bool TVizeSimpleSecurity::IsValidUser(const std::string& userName, const std::string& password) {
    // An empty password is never valid. A user name found nowhere leaves stored empty, and both
    // comparisons then fail because password is not empty.
    if (password.empty()) return false;
    std::string stored;
    for (Integer i = 0; i < userList_.Count(); ++i)
        if (SameText(userList_.Names(i), userName)) {
            stored = userList_.ValueFromIndex(i);
            break;
        }
    // With CaseMatters off, case is ignored by the locale's rules.
    return caseMatters_ ? stored == password : SameTextLocale(stored, password);
}

void TVizeSimpleSecurity::DefineProperties(TVizeFiler& filer) {
    filer.DefineBinaryProperty(
        "UserList",
        [this](TStream& s) {
            // The reader takes everything from the current position to the stream's end as the
            // list text; an empty property clears the list.
            std::string text(size_t(s.Size() - s.Position()), '\0');
            if (!text.empty()) s.ReadBuffer(text.data(), Integer(text.size()));
            userList_.SetText(text);
        },
        [this](TStream& s) {
            std::string text = userList_.Text();
            if (!text.empty()) s.WriteBuffer(text.data(), Integer(text.size()));
        },
        userList_.Count() > 0);
}

void TVizeLookupSecurity::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

bool TVizeLookupSecurity::IsValidUser(const std::string& userName, const std::string& password) {
    // Any empty input or field setting, or no data view, rejects at once.
    if (userName.empty() || password.empty() || userField_.empty() || passwordField_.empty() || !dataView_)
        return false;
    TVizeBaseDataView* view = dataView_;
    TVizeDataField* key = view->FieldByName(userField_);
    if (!key) return false;
    // The filter uses the field name without its angle brackets, while the key field was found by
    // the name as given.
    view->SetFilter({{RemoveBrackets(userField_), "=", userName, key}});
    std::string stored;
    bool found = false;
    // A view that does not filter presents other users' rows too: only a
    // row of this user counts.
    for (view->First(); !view->Eof(); view->Next())
        if (SameText(key->AsString(), userName)) {
            stored = EvaluateDataText(view, view, passwordField_);
            found = true;
            break;
        }
    // The filter is cleared again whether or not the user was found.
    view->SetFilter({});
    // The password itself is compared exactly, with case.
    return found && stored == password;
}

namespace {
void RegisterVzSecurityClasses() {
    std::vector<TVizeClassRef> classes = {TVizeSimpleSecurity::StaticClass(), TVizeLookupSecurity::StaticClass()};
    RegisterClasses("VZCL", classes, 1);
    RegisterDisplayName(Trans("Simple Security Controller"), TVizeSimpleSecurity::StaticClass());
    RegisterDisplayName(Trans("Data Lookup Security Controller"), TVizeLookupSecurity::StaticClass());
    RegisterModuleClasses("VzData", classes, 1);
}
}  // namespace

// Registration is handed to RegisterProc under "VZCL" rather than done at once.
void InitializeVzSecurity() { RegisterProc("VZCL", RegisterVzSecurityClasses); }
