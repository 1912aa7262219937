/*
 * Computes and prints report values that come from data. Calc ops combine two sources with an
 * operator, while totals and calc texts add up rows into a TVizeAccumulator. A calc controller
 * drives those accumulators: when it prints, it first sends its start value to every
 * "CalcInitData" listener, which resets them, and then sends "CalcNewData", which adds the current
 * row. Data texts and memos show a field's text while printing and its name while designing. Data
 * mirror sections choose, from a field value, which section to stand in for them while printing,
 * and put the design state back afterwards. Each class drops references to freed components in
 * Notification and repoints them in ReplaceReference, going through the setters where listeners or
 * links must follow.
 */
#include "reportproject/VzCsData.h"

#include <cmath>
#include <random>

#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/gui/Canvas.h"
#include "report/BaseReport.h"
#include "report/ReportDefs.h"
#include "reportproject/VzCsRpt.h"
#include "reportproject/VzData.h"
#include "reportproject/VzFiler.h"
#include "reportproject/VzProj.h"
#include "reportproject/VzUtil.h"

namespace {
// Event names that totals and calc texts listen under on a controller; TVizeCalcController
// compares them without regard to case.
const std::string ListenerNewData = "CalcNewData";
const std::string ListenerInitData = "CalcInitData";
// The position of each name is the stored ordinal of the enumeration property, since getters and
// setters pass Int64(value); the order must match the enum values.
const std::vector<std::string> CalcTypes = {"ctCount", "ctSum", "ctMin", "ctMax", "ctAverage"};
const std::vector<std::string> DisplayTypes = {"dtNumericFormat", "dtDateTimeFormat"};
const std::vector<std::string> Operators = {"coAdd", "coSub", "coMul", "coDiv", "coMod",
                                            "coExp", "coGreater", "coLesser", "coAverage"};
// cfRound1 to cfRound5 must stay next to each other, because ApplyCalcFunction takes the number of
// decimals from their distance to cfRound1.
const std::vector<std::string> Functions = {
    "cfNone",  "cfTrunc", "cfFrac",   "cfRound",  "cfNeg",   "cfAbs",   "cfSin",        "cfCos",
    "cfArcTan", "cfSqr",  "cfSqrt",   "cfInc",    "cfDec",   "cfRandom", "cfRound1",    "cfRound2",
    "cfRound3", "cfRound4", "cfRound5", "cfSecsToTime", "cfMinsToTime", "cfHoursToTime", "cfTimeToSecs",
    "cfTimeToMins", "cfTimeToHours", "cfPercent"};
// Beyond this the processor's sine and cosine give no answer.
constexpr double TrigRange = 9.223372036854775807e18;

// The class record's factory creates a T with the owner it is given. TVizeCalcVariable is built
// with a null factory instead, and TVizeDataMirror with its own factory.
template <class T>
TVizeClass* NewClass(const char* name, TVizeClassRef parent) {
    return new TVizeClass(name, parent, [](TComponent* owner) { return new T(owner); }, true);
}

// Links the pair for free notification so that the data mirror section hears of other being freed,
// as its own comments rely on; a null on either side does nothing.
void LinkTo(TComponent* self, TComponent* other) {
    if (self && other) self->FreeNotification(other);
}

double RoundEven(double x) { return std::nearbyint(x); }

// A value from a calculated variable, a data field, the data text of the
// field name, or the default, passed through the function.
double SourceValue(TVizeComponent* context, TVizeCalcVariable* calcVar, TVizeBaseDataView* view,
                   const std::string& fieldName, TVizeCalcFunction function, double def, bool& valid) {
    // valid turns false only when a named field exists and is null; every other path leaves it
    // true.
    valid = true;
    double value;
    // Order of precedence: a calc variable that is not null, then the field name, then def. So a
    // null calc variable falls through to the field, or to the default.
    if (calcVar && !calcVar->IsNull()) {
        value = calcVar->Value();
    } else if (!fieldName.empty()) {
        TVizeDataField* field = view ? view->FieldByName(fieldName) : nullptr;
        if (field) {
            valid = !field->IsNull();
            value = valid ? field->AsFloat() : 0.0;
        } else {
            // With no view, or a view lacking that field, the name is evaluated as data text
            // instead; its numeric part is parsed with '.' as the decimal sign, and 0 is the
            // fallback.
            value = StrToFloatDot(NumericText(EvaluateDataText(context, view, fieldName)), 0);
        }
    } else {
        value = def;
    }
    // The function is applied on every path, the default included: a Value of 5 with cfSqr gives
    // 25.
    return ApplyCalcFunction(function, value);
}

// Date-time with no format uses the "c" pattern; a number with no format is written with up to 15
// digits and no trailing zeros.
std::string FormatValue(TVizeDisplayType type, const std::string& format, double v) {
    if (type == dtDateTimeFormat) return FormatDateTime(format.empty() ? "c" : format, v);
    if (format.empty()) return FormatFloatTrim(v, 15);
    return FormatFloat(format, v);
}

// Listener wiring of totals and calc texts.
template <class T>
void Rewire(T* self, TVizeRef<TVizeComponent>& slot, TVizeComponent* value, const std::string& event,
            TVizeMethodCode code) {
    // The same target again changes nothing, so the listener is never added twice.
    if (slot == value) return;
    // The method pairs the handler with self, so the very same pair can later be removed from the
    // old target.
    TVizeMethod m{code, self};
    // The old target drops the listener before the slot moves, so it no longer calls back into
    // this object.
    if (slot) slot->RemoveListener(event, m);
    slot = value;
    if (slot) slot->AddListener(event, m);
}
}  // namespace

// Each case sets r from x. A result that is not finite is thrown away and x comes back unchanged:
// cfSqr of 1e200 overflows to infinity, so 1e200 is returned.
double ApplyCalcFunction(TVizeCalcFunction f, double x) {
    double r = x;
    switch (f) {
        case cfNone: break;
        // Values beyond the Int64 range cannot be converted, so they are returned as they are;
        // smaller ones are cut toward zero, so -3.7 gives -3.
        case cfTrunc: r = std::fabs(x) < 9.2e18 ? double(Int64(x)) : x; break;
        case cfFrac: r = x - std::trunc(x); break;
        // Same guard as cfTrunc; rounding is half to even, so 0.5 gives 0.
        case cfRound: r = std::fabs(x) < 9.2e18 ? RoundEven(x) : x; break;
        case cfNeg: r = -x; break;
        case cfAbs: r = std::fabs(x); break;
        case cfSin: r = std::fabs(x) < TrigRange ? std::sin(x) : 0.0; break;
        case cfCos: r = std::fabs(x) < TrigRange ? std::cos(x) : 0.0; break;
        case cfArcTan: r = std::atan(x); break;
        case cfSqr: r = x * x; break;
        // A negative input is returned unchanged rather than giving NaN.
        case cfSqrt: r = x < 0 ? x : std::sqrt(x); break;
        case cfInc: r = x + 1; break;
        case cfDec: r = x - 1; break;
        case cfRandom: {
            // A single generator, seeded once and shared by all calls; the result lies in [0, x)
            // for positive x.
            static std::mt19937_64 gen{std::random_device{}()};
            r = x * std::uniform_real_distribution<double>(0.0, 1.0)(gen);
            break;
        }
        case cfRound1: case cfRound2: case cfRound3: case cfRound4: case cfRound5: {
            // scale is 10 to the power (f - cfRound1 + 1): cfRound1 gives 10 and cfRound3 gives
            // 1000. For cfRound2, 0.125 becomes 12.5, which rounds even to 12, giving 0.12.
            double scale = std::pow(10.0, int(f) - int(cfRound1) + 1);
            r = RoundEven(x * scale) / scale;
            break;
        }
        // Time values count in days: 3600 seconds / 86400 = 0.041666…, one hour.
        case cfSecsToTime: r = x / 86400; break;
        case cfMinsToTime: r = x / 1440; break;
        case cfHoursToTime: r = x / 24; break;
        case cfTimeToSecs: r = x * 86400; break;
        case cfTimeToMins: r = x * 1440; break;
        case cfTimeToHours: r = x * 24; break;
        case cfPercent: r = x * 100; break;
    }
    return std::isfinite(r) ? r : x;
}

// ctCount starts Count from the truncated init, so 7.9 gives 7; ctSum starts Total at init. Min,
// max and average ignore init and start empty.
void TVizeAccumulator::Reset(TVizeCalcType type, double init) {
    switch (type) {
        case ctCount:
            Count = Integer(std::trunc(init));
            Total = 0;
            break;
        case ctSum:
            Count = 0;
            Total = init;
            break;
        default:
            Count = 0;
            Total = 0;
            break;
    }
}

void TVizeAccumulator::Add(TVizeCalcType type, double v, const std::string& text, const std::string& countValue,
                           bool countBlanks) {
    switch (type) {
        case ctCount:
            // A row counts when its text equals countValue, or, with countValue empty, when blanks
            // count or v is not zero.
            if ((countValue.empty() && (countBlanks || v != 0)) || text == countValue) ++Count;
            break;
        case ctSum: Total += v; break;
        case ctMin:
            // Count marks whether a value has been seen: the first value is always taken, and
            // later ones only when smaller. Rows 5, 3, 8 leave Total 3.
            if (Count == 0 || v < Total) {
                Count = 1;
                Total = v;
            }
            break;
        case ctMax:
            if (Count == 0 || v > Total) {
                Count = 1;
                Total = v;
            }
            break;
        // Every value adds to Total, but with countBlanks off only non-zero values add to Count:
        // rows 4, 0, 2 give 6/2 = 3.
        case ctAverage:
            Total += v;
            if (countBlanks || v != 0) ++Count;
            break;
    }
}

double TVizeAccumulator::Result(TVizeCalcType type) const {
    switch (type) {
        case ctCount: return Count;
        case ctSum: return double(Total);
        // Min, max or average with nothing counted give 0 instead of a division by zero.
        case ctMin: case ctMax: return Count != 0 ? double(Total) : 0.0;
        case ctAverage: return Count != 0 ? double(Total / Count) : 0.0;
    }
    return 0;
}

// ------------------------------------------------------------- classes

TVizeClassRef TVizeCalcVariable::StaticClass() {
    // Built once, on the first call, by a function-local static. The class has no factory and
    // lists the published properties with their getters and setters.
    static TVizeClass* cls = [] {
        auto* c = new TVizeClass("TVizeCalcVariable", TVizeComponent::StaticClass(), nullptr, true);
        using V = TVizeCalcVariable;
        TVizeProps<V>(*c)
            .String("DestParam", &V::DestParam, &V::SetDestParam)
            .String("DestPIVar", &V::DestPIVar, &V::SetDestPIVar)
            .String("DisplayFormat", &V::DisplayFormat, &V::SetDisplayFormat)
            .Enumeration("DisplayType", DisplayTypes, &V::DisplayType, &V::SetDisplayType)
            .Object<TVizeFloatEvent>("OnGetValue", &V::OnGetValue, &V::SetOnGetValue);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeCalcOp::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewClass<TVizeCalcOp>("TVizeCalcOp", TVizeCalcVariable::StaticClass());
        using O = TVizeCalcOp;
        TVizeProps<O> p(*c);
        // Src1 and Src2 get the same five properties. The lambdas capture i, so "Src2DataField",
        // for example, reads and writes Src(2).DataField.
        for (int i : {1, 2}) {
            std::string n = "Src" + std::to_string(i);
            p.Object<TVizeCalcVariable>(n + "CalcVar", [i](O& o) { return o.Src(i).CalcVar.Get(); },
                                        [i](O& o, TVizeCalcVariable* v) { o.SetSrcCalcVar(i, v); })
                .String(n + "DataField", [i](O& o) { return o.Src(i).DataField; },
                        [i](O& o, const std::string& v) { o.Src(i).DataField = v; })
                .Object<TVizeBaseDataView>(n + "DataView", [i](O& o) { return o.Src(i).DataView.Get(); },
                                           [i](O& o, TVizeBaseDataView* v) { o.SetSrcDataView(i, v); })
                .Float(n + "Value", [i](O& o) { return o.Src(i).Value; }, [i](O& o, double v) { o.Src(i).Value = v; })
                .Enumeration(n + "Function", Functions, [i](O& o) { return Int64(o.Src(i).Function); },
                             [i](O& o, Int64 v) { o.Src(i).Function = TVizeCalcFunction(v); });
        }
        p.Enumeration("Operator", Operators, &O::Operator, &O::SetOperator)
            .Enumeration("ResultFunction", Functions, &O::ResultFunction, &O::SetResultFunction);
        return c;
    }();
    return cls;
}

namespace {
// The accumulating properties of totals and calc texts.
template <class T>
void AddAccumulatingProps(TVizeClass& c) {
    // Controller and Initializer are set through SetController and SetInitializer, so setting
    // them, when a project is loaded as well, also wires the listeners.
    TVizeProps<T>(c)
        .template Object<TVizeComponent>("Controller", [](T& t) { return t.Controller.Get(); },
                                         [](T& t, TVizeComponent* v) { t.SetController(v); })
        .template Object<TVizeComponent>("Initializer", [](T& t) { return t.Initializer.Get(); },
                                         [](T& t, TVizeComponent* v) { t.SetInitializer(v); })
        .template Object<TVizeBaseDataView>("DataView", [](T& t) { return t.DataView.Get(); },
                                            [](T& t, TVizeBaseDataView* v) { t.SetDataView(v); })
        .String("DataField", [](T& t) { return t.DataField; }, [](T& t, const std::string& v) { t.DataField = v; })
        .Enumeration("CalcType", CalcTypes, [](T& t) { return Int64(t.CalcType); },
                     [](T& t, Int64 v) { t.CalcType = TVizeCalcType(v); }, ctSum)
        .Boolean("RunningTotal", [](T& t) { return t.RunningTotal; }, [](T& t, bool v) { t.RunningTotal = v; })
        .Boolean("CountBlanks", [](T& t) { return t.CountBlanks; }, [](T& t, bool v) { t.CountBlanks = v; }, true)
        .Boolean("CountNulls", [](T& t) { return t.CountNulls; }, [](T& t, bool v) { t.CountNulls = v; })
        .String("CountValue", [](T& t) { return t.CountValue; },
                [](T& t, const std::string& v) { t.CountValue = v; })
        .template Object<TVizeFloatEvent>("OnCalcValue", [](T& t) { return t.OnCalcValue; },
                                          [](T& t, TVizeFloatEvent* e) { t.SetOnCalcValue(e); });
}
}  // namespace

TVizeClassRef TVizeCalcTotal::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewClass<TVizeCalcTotal>("TVizeCalcTotal", TVizeCalcVariable::StaticClass());
        // CalcVar is added here and is not part of the accumulating set, so only totals have it.
        TVizeProps<TVizeCalcTotal>(*c).Object<TVizeCalcVariable>("CalcVar", &TVizeCalcTotal::CalcVar,
                                                                 &TVizeCalcTotal::SetCalcVar);
        AddAccumulatingProps<TVizeCalcTotal>(*c);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeCalcText::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewClass<TVizeCalcText>("TVizeCalcText", TVizeText::StaticClass());
        AddAccumulatingProps<TVizeCalcText>(*c);
        TVizeProps<TVizeCalcText>(*c)
            .Enumeration("DisplayType", DisplayTypes, &TVizeCalcText::DisplayType, &TVizeCalcText::SetDisplayType)
            .String("DisplayFormat", &TVizeCalcText::DisplayFormat, &TVizeCalcText::SetDisplayFormat);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeCalcController::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewClass<TVizeCalcController>("TVizeCalcController", TVizeComponent::StaticClass());
        using C = TVizeCalcController;
        TVizeProps<C>(*c)
            .Object<TVizeCalcVariable>("InitCalcVar", &C::InitCalcVar, &C::SetInitCalcVar)
            .String("InitDataField", &C::InitDataField, &C::SetInitDataField)
            .Float("InitValue", &C::InitValue, &C::SetInitValue);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeDataText::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewClass<TVizeDataText>("TVizeDataText", TVizeText::StaticClass());
        using D = TVizeDataText;
        TVizeProps<D>(*c)
            .String("DataField", &D::DataField, &D::SetDataField)
            .Object<TVizeBaseDataView>("DataView", &D::DataView, &D::SetDataView)
            .Object<TVizeBaseDataView>("LookupDataView", &D::LookupDataView, &D::SetLookupDataView)
            .String("LookupField", &D::LookupField, &D::SetLookupField)
            .String("LookupDisplay", &D::LookupDisplay, &D::SetLookupDisplay)
            .String("LookupInvalid", &D::LookupInvalid, &D::SetLookupInvalid)
            .Boolean("Truncate", &D::Truncate, &D::SetTruncate, true);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeDataMemo::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewClass<TVizeDataMemo>("TVizeDataMemo", TVizeMemo::StaticClass());
        using D = TVizeDataMemo;
        TVizeProps<D>(*c)
            .String("DataField", &D::DataField, &D::SetDataField)
            .Object<TVizeBaseDataView>("DataView", &D::DataView, &D::SetDataView)
            .Boolean("ContainsRTF", &D::ContainsRTF, &D::SetContainsRTF);
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeDataMirror::StaticClass() {
    static TVizeClass* cls = [] {
        // Mirror items are not components: the factory ignores the owner and uses the default
        // constructor.
        auto* c = new TVizeClass("TVizeDataMirror", TVizePersistent::StaticClass(),
                                 [](TComponent*) { return new TVizeDataMirror; }, false);
        using M = TVizeDataMirror;
        TVizeProps<M>(*c)
            .String("DataValue", [](M& m) { return m.DataValue; }, [](M& m, const std::string& v) { m.DataValue = v; })
            .Object<TVizeSection>("SectionMirror", [](M& m) { return m.SectionMirror.Get(); },
                                  [](M& m, TVizeSection* s) { m.SectionMirror = s; })
            .Boolean("IsDefault", [](M& m) { return m.IsDefault; }, [](M& m, bool v) { m.IsDefault = v; });
        return c;
    }();
    return cls;
}

TVizeClassRef TVizeDataMirrorList::StaticClass() {
    static const TVizeClass cls("TVizeDataMirrorList", TVizePersistentList::StaticClass(), nullptr, false);
    return &cls;
}

// Items created while a list is read belong to holder_; the name and owner passed in are ignored.
TPersistent* TVizeDataMirrorList::CreateItem(const std::string&, TComponent*) { return new TVizeDataMirror(holder_); }

TVizeClassRef TVizeDataMirrorSection::StaticClass() {
    static TVizeClass* cls = [] {
        TVizeClass* c = NewClass<TVizeDataMirrorSection>("TVizeDataMirrorSection", TVizeSection::StaticClass());
        using S = TVizeDataMirrorSection;
        TVizeProps<S>(*c)
            .Boolean("CompareCase", &S::CompareCase, &S::SetCompareCase)
            .String("DataField", &S::DataField, &S::SetDataField)
            .Object<TVizeBaseDataView>("DataView", &S::DataView, &S::SetDataView)
            .Object<TVizeDataMirrorList>("DataMirrors", &S::DataMirrors, &S::SetDataMirrors)
            .Object<TVizeStringEvent>("OnMirrorValue", &S::OnMirrorValue, &S::SetOnMirrorValue);
        return c;
    }();
    return cls;
}

// ------------------------------------------------------------- variable

TVizeCalcVariable::TVizeCalcVariable(TComponent* owner) : TVizeComponent(owner) {}

TVizeCalcVariable::~TVizeCalcVariable() {
    // Destroying() comes first; the OnGetValue event is then handed back through SwapEvent.
    Destroying();
    SetOnGetValue(nullptr);
}

void TVizeCalcVariable::SetOnGetValue(TVizeFloatEvent* e) { SwapEvent(onGetValue_, e, this); }

// An attached event can see and replace the value: it is stored in the event, the event runs, and
// the event's value is returned.
double TVizeCalcVariable::WithGetValue(double v) {
    if (!onGetValue_) return v;
    onGetValue_->Value = v;
    onGetValue_->Execute();
    return onGetValue_->Value;
}

// Prints nothing unless a parameter or a PI variable is named. The value is formatted once and the
// same text goes to both; without a project, the parameter is skipped.
void TVizeCalcVariable::PrintSelf(TBaseReport* report) {
    if (destParam_.empty() && destPIVar_.empty()) return;
    std::string text = FormatValue(displayType_, displayFormat_, Value());
    if (!destParam_.empty() && Project()) Project()->Parameters().SetValue(destParam_, text);
    if (!destPIVar_.empty()) report->SetPIVar(destPIVar_, text);
}

// ------------------------------------------------------------------- op

TVizeCalcOp::TVizeCalcOp(TComponent* owner) : TVizeCalcVariable(owner) {}

void TVizeCalcOp::SetSrcCalcVar(int i, TVizeCalcVariable* v) {
    // The op cannot take itself as a source, which would make Value() call itself; that assignment
    // stores null.
    Src(i).CalcVar = v == this ? nullptr : v;
}

void TVizeCalcOp::SetSrcDataView(int i, TVizeBaseDataView* v) { Src(i).DataView = v; }

// Both sources are read through SourceValue with their own field, function and default; the valid
// flag goes unused here.
double TVizeCalcOp::Value() {
    bool valid;
    double a = SourceValue(this, src1_.CalcVar, src1_.DataView, src1_.DataField, src1_.Function, src1_.Value, valid);
    double b = SourceValue(this, src2_.CalcVar, src2_.DataView, src2_.DataField, src2_.Function, src2_.Value, valid);
    double r = 0;
    switch (operator_) {
        case coAdd: r = a + b; break;
        case coSub: r = a - b; break;
        case coMul: r = a * b; break;
        // Dividing by zero gives 0.
        case coDiv: r = b == 0 ? 0 : a / b; break;
        case coMod: {
            double ta = std::trunc(a), tb = std::trunc(b);
            // Works on truncated values. It gives 0 for a zero divisor or values beyond Int64. The
            // sign follows the dividend, so -7 mod 3 gives -1.
            if (tb == 0 || std::fabs(ta) >= 9.2e18 || std::fabs(tb) >= 9.2e18)
                r = 0;
            else
                r = double(Int64(ta) % Int64(tb));
            break;
        }
        // Power as exp(b·ln a): 2 and 3 give 8. A base of zero or below gives 0, so (-2) to the
        // power 2 gives 0.
        case coExp: r = a > 0 ? std::exp(b * std::log(a)) : 0; break;
        case coGreater: r = b >= a ? b : a; break;
        case coLesser: r = b > a ? a : b; break;
        case coAverage: r = (a + b) / 2; break;
    }
    // A result that is not finite becomes 0 before the result function and OnGetValue see it.
    if (!std::isfinite(r)) r = 0;
    r = ApplyCalcFunction(resultFunction_, r);
    return WithGetValue(r);
}

// Only a calc-variable source can make the op null; a data-field source never does.
bool TVizeCalcOp::IsNull() {
    return (src1_.CalcVar && src1_.CalcVar->IsNull()) || (src2_.CalcVar && src2_.CalcVar->IsNull());
}

// A match is replaced through the setters; a newRef of the wrong type becomes null through
// dynamic_cast.
void TVizeCalcOp::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeCalcVariable::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    for (int i : {1, 2}) {
        if (Src(i).CalcVar == oldRef) SetSrcCalcVar(i, dynamic_cast<TVizeCalcVariable*>(newRef));
        if (Src(i).DataView == oldRef) SetSrcDataView(i, dynamic_cast<TVizeBaseDataView*>(newRef));
    }
}

void TVizeCalcOp::Notification(TComponent* component, TOperation operation) {
    // Freed components are cleared directly, bypassing the setters.
    if (operation == opRemove)
        for (int i : {1, 2}) {
            if (Src(i).CalcVar == component) Src(i).CalcVar = nullptr;
            if (Src(i).DataView == component) Src(i).DataView = nullptr;
        }
    TVizeCalcVariable::Notification(component, operation);
}

// ----------------------------------------------------------------- total

namespace {
// The accumulate step shared by totals and calc texts.
void AccumulateInto(TVizeCalcAccumulating& a, TVizeComponent* context, TVizeCalcVariable* calcVar) {
    bool valid;
    // The number comes from the calc variable, the field or 0, and OnCalcValue may rewrite it
    // before the null check.
    double v = SourceValue(context, calcVar, a.DataView, a.DataField, cfNone, 0, valid);
    if (a.OnCalcValue) {
        a.OnCalcValue->Value = v;
        a.OnCalcValue->Execute();
        v = a.OnCalcValue->Value;
    }
    // A null field row is skipped only for count and average; sum, min and max take it in as 0.
    if (!valid && (a.CalcType == ctCount || a.CalcType == ctAverage)) return;
    // The text compared with CountValue is evaluated apart from the number.
    std::string text = EvaluateDataText(context, a.DataView, a.DataField);
    a.Acc.Add(a.CalcType, v, text, a.CountValue, a.CountBlanks);
}

// Handlers the controller calls with the listening object and the sender; the reset argument
// points at the start value.
template <class T>
void AccumulateHandler(TObject* object, TObject* sender, void*) {
    static_cast<T*>(object)->Accumulate(sender);
}

template <class T>
void ResetHandler(TObject* object, TObject*, void* argument) {
    static_cast<T*>(object)->ResetWith(static_cast<const double*>(argument));
}
}  // namespace

TVizeCalcTotal::TVizeCalcTotal(TComponent* owner) : TVizeCalcVariable(owner), TVizeCalcAccumulating(this) {}

// Hands back the event and leaves the controller and initializer, so they no longer call this
// object's handlers.
TVizeCalcTotal::~TVizeCalcTotal() {
    Destroying();
    SetOnCalcValue(nullptr);
    SetController(nullptr);
    SetInitializer(nullptr);
}

// A total cannot total itself; that assignment stores null.
void TVizeCalcTotal::SetCalcVar(TVizeCalcVariable* v) {
    calcVar_ = v == this ? nullptr : v;
}

void TVizeCalcTotal::SetController(TVizeComponent* c) {
    // Accumulate runs each time the controller sends new data.
    Rewire(this, Controller, c, ListenerNewData, &AccumulateHandler<TVizeCalcTotal>);
}

void TVizeCalcTotal::SetInitializer(TVizeComponent* c) {
    // ResetWith runs each time the controller sends its start value.
    Rewire(this, Initializer, c, ListenerInitData, &ResetHandler<TVizeCalcTotal>);
}

void TVizeCalcTotal::SetDataView(TVizeBaseDataView* v) { DataView = v; }

void TVizeCalcTotal::SetOnCalcValue(TVizeFloatEvent* e) { SwapEvent(OnCalcValue, e, this); }

double TVizeCalcTotal::Value() { return WithGetValue(Acc.Result(CalcType)); }

// Every report starts from an empty accumulator, with start value 0.
void TVizeCalcTotal::BeforeReport() {
    Acc.Reset(CalcType, 0);
    TVizeCalcVariable::BeforeReport();
}

// Writes the destinations first and then resets unless RunningTotal is set, so each print shows
// only the rows since the last print.
void TVizeCalcTotal::PrintSelf(TBaseReport* report) {
    TVizeCalcVariable::PrintSelf(report);
    if (!RunningTotal) Acc.Reset(CalcType, 0);
}

void TVizeCalcTotal::Accumulate(TObject* sender) {
    // A null calc variable skips the row for every calc type.
    if (calcVar_ && calcVar_->IsNull()) return;
    // A sender that is a component is the context for evaluating data text; otherwise the total
    // itself is.
    auto* context = dynamic_cast<TVizeComponent*>(sender);
    AccumulateInto(*this, context ? context : this, calcVar_);
}

// A null start value counts as 0.
void TVizeCalcTotal::ResetWith(const double* init) { Acc.Reset(CalcType, init ? *init : 0); }

// The setters are used so the listener wiring follows the replacement.
void TVizeCalcTotal::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeCalcVariable::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    if (oldRef == calcVar_) SetCalcVar(dynamic_cast<TVizeCalcVariable*>(newRef));
    if (oldRef == DataView) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
    if (oldRef == Controller) SetController(newRef);
    if (oldRef == Initializer) SetInitializer(newRef);
}

void TVizeCalcTotal::Notification(TComponent* component, TOperation operation) {
    // The freed component is past its own destructor: forget it without
    // asking it to drop the listener.
    if (operation == opRemove) {
        if (component == calcVar_) calcVar_ = nullptr;
        if (component == DataView) DataView = nullptr;
        if (component == Controller) Controller = nullptr;
        if (component == Initializer) Initializer = nullptr;
    }
    TVizeCalcVariable::Notification(component, operation);
}

// ------------------------------------------------------------- calc text

TVizeCalcText::TVizeCalcText(TComponent* owner) : TVizeText(owner), TVizeCalcAccumulating(this) {
    // While designing, the text is shown in brackets.
    if (VizeDesigner().DesignMode) SetBracketText(true);
}

TVizeCalcText::~TVizeCalcText() {
    Destroying();
    SetOnCalcValue(nullptr);
    SetController(nullptr);
    SetInitializer(nullptr);
}

void TVizeCalcText::SetController(TVizeComponent* c) {
    Rewire(this, Controller, c, ListenerNewData, &AccumulateHandler<TVizeCalcText>);
}

void TVizeCalcText::SetInitializer(TVizeComponent* c) {
    Rewire(this, Initializer, c, ListenerInitData, &ResetHandler<TVizeCalcText>);
}

void TVizeCalcText::SetDataView(TVizeBaseDataView* v) { DataView = v; }

void TVizeCalcText::SetOnCalcValue(TVizeFloatEvent* e) { SwapEvent(OnCalcValue, e, this); }

std::string TVizeCalcText::GetText() const {
    if (ProjectPrinting(this)) {
        // An average with nothing counted shows the translated "undefined" instead of 0.
        if (CalcType == ctAverage && Acc.Count == 0) return Trans("undefined");
        return FormatValue(displayType_, displayFormat_, Acc.Result(CalcType));
    }
    // While designing, the text names the calculation: "Sum(Amount)", or the component's name when
    // no field is set.
    static const char* const names[] = {"Count(", "Sum(", "Min(", "Max(", "Avg("};
    return names[CalcType] + (DataField.empty() ? Name() : DataField) + ")";
}

void TVizeCalcText::BeforeReport() {
    Acc.Reset(CalcType, 0);
    TVizeText::BeforeReport();
}

void TVizeCalcText::PrintSelf(TBaseReport* report) {
    // An invisible calc text neither prints nor resets, so its rows carry over to the next visible
    // print.
    if (!IsVisible()) return;
    TVizeText::PrintSelf(report);
    if (!RunningTotal) Acc.Reset(CalcType, 0);
}

// The context is always the text itself, and no calc variable takes part.
void TVizeCalcText::Accumulate(TObject*) { AccumulateInto(*this, this, nullptr); }

void TVizeCalcText::ResetWith(const double* init) { Acc.Reset(CalcType, init ? *init : 0); }

void TVizeCalcText::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeText::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    if (oldRef == DataView) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
    if (oldRef == Controller) SetController(newRef);
    if (oldRef == Initializer) SetInitializer(newRef);
}

void TVizeCalcText::DefinePropertyOverrides(TVizeFiler& filer) {
    TVizeText::DefinePropertyOverrides(filer);
    // A stored "ControllerBand" is read into the Controller property; no writer is given, so it is
    // never written back.
    filer.OverrideProperty(
        "ControllerBand",
        [this](TVizeFiler& f) {
            const TVizePropInfo* p = VizeClass()->FindProp("Controller");
            if (auto* reader = dynamic_cast<TVizeReader*>(&f)) reader->ReadProperty(this, p, tkClass);
        },
        nullptr);
}

void TVizeCalcText::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        if (component == DataView) DataView = nullptr;
        if (component == Controller) Controller = nullptr;
        if (component == Initializer) Initializer = nullptr;
    }
    TVizeText::Notification(component, operation);
}

// ------------------------------------------------------------ controller

TVizeCalcController::TVizeCalcController(TComponent* owner) : TVizeComponent(owner) {}

void TVizeCalcController::SetInitCalcVar(TVizeCalcVariable* v) {
    initCalcVar_ = v;
}

void TVizeCalcController::PrintSelf(TBaseReport*) {
    bool valid;
    // The start value comes from InitCalcVar, then InitDataField, then InitValue.
    double x = SourceValue(this, initCalcVar_, nullptr, initDataField_, cfNone, initValue_, valid);
    // Init goes out before new data, so accumulators reset with the start value and then take the
    // current row: InitValue 10 and a row of 5 leave a ctSum total at 15.
    initData_.Notify(this, &x);
    newData_.Notify(this, nullptr);
}

bool TVizeCalcController::RefersTo(const TComponent* target) {
    // Listeners count as references, so a component listening here is reported as referred to.
    return newData_.HasObject(target) || initData_.HasObject(target) || TVizeComponent::RefersTo(target);
}

// The two calc events are kept here; any other name goes to the base class.
void TVizeCalcController::AddListener(const std::string& eventName, const TVizeMethod& method) {
    if (SameText(eventName, ListenerNewData))
        newData_.Add(method);
    else if (SameText(eventName, ListenerInitData))
        initData_.Add(method);
    else
        TVizeComponent::AddListener(eventName, method);
}

void TVizeCalcController::RemoveListener(const std::string& eventName, const TVizeMethod& method) {
    if (SameText(eventName, ListenerNewData))
        newData_.Remove(method);
    else if (SameText(eventName, ListenerInitData))
        initData_.Remove(method);
    else
        TVizeComponent::RemoveListener(eventName, method);
}

bool TVizeCalcController::HasListenerEvent(const std::string& eventName) const {
    return SameText(eventName, ListenerNewData) || SameText(eventName, ListenerInitData) ||
           TVizeComponent::HasListenerEvent(eventName);
}

void TVizeCalcController::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeComponent::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    if (oldRef == initCalcVar_) SetInitCalcVar(dynamic_cast<TVizeCalcVariable*>(newRef));
    // Listener entries of the old object move to the new one, or are dropped when there is none.
    for (TVizeMethodList* list : {&newData_, &initData_}) {
        if (newRef)
            list->Retarget(oldRef, newRef);
        else
            list->RemoveObject(oldRef);
    }
}

void TVizeCalcController::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        if (component == initCalcVar_) initCalcVar_ = nullptr;
        // A freed listener is removed from both lists.
        newData_.RemoveObject(component);
        initData_.RemoveObject(component);
    }
    TVizeComponent::Notification(component, operation);
}

// ------------------------------------------------------------- data text

TVizeDataText::TVizeDataText(TComponent* owner) : TVizeText(owner) {
    // Starts with truncation on.
    SetTruncate(true);
    if (VizeDesigner().DesignMode) SetBracketText(true);
}

// A new field refreshes the display; setting the data view does not.
void TVizeDataText::SetDataField(const std::string& v) {
    dataField_ = v;
    Refresh();
}

void TVizeDataText::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

void TVizeDataText::SetLookupDataView(TVizeBaseDataView* v) {
    lookupDataView_ = v;
    Refresh();
}

void TVizeDataText::SetLookupField(const std::string& v) {
    lookupField_ = v;
    Refresh();
}

void TVizeDataText::SetLookupDisplay(const std::string& v) {
    lookupDisplay_ = v;
    Refresh();
}

std::string TVizeDataText::GetText() const {
    auto* self = const_cast<TVizeDataText*>(this);
    // A lookup needs the lookup view, the lookup field and the display field, all three set.
    bool lookup = lookupDataView_ && !lookupField_.empty() && !lookupDisplay_.empty();
    if (ProjectPrinting(this)) {
        std::string t = EvaluateDataText(self, dataView_, dataField_);
        if (!lookup) return t;
        // When the lookup view is the data view itself, the display field is read from it
        // directly.
        if (lookupDataView_ == dataView_) return EvaluateDataText(self, dataView_, lookupDisplay_);
        TVizeDataField* key = dataView_ ? dataView_->FieldByName(dataField_) : nullptr;
        // Otherwise the field's text, together with the key field, is looked up in the other view,
        // and LookupInvalid is passed for a failed match.
        return lookupDataView_->LookupValue(t, key, lookupField_, lookupDisplay_, lookupInvalid_);
    }
    // While designing, the text shows the field name, or the component's name when no field is
    // set.
    if (dataField_.empty()) return Name();
    if (lookup) return dataField_ + "\xC2\xBB" + lookupDataView_->Name() + "." + lookupDisplay_;
    return dataField_;
}

void TVizeDataText::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeText::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    if (oldRef == dataView_) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
    if (oldRef == lookupDataView_) SetLookupDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

void TVizeDataText::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        if (component == dataView_) dataView_ = nullptr;
        if (component == lookupDataView_) lookupDataView_ = nullptr;
    }
    TVizeText::Notification(component, operation);
}

// ------------------------------------------------------------- data memo

TVizeDataMemo::TVizeDataMemo(TComponent* owner) : TVizeMemo(owner) {}

void TVizeDataMemo::SetDataField(const std::string& v) {
    dataField_ = v;
    Refresh();
}

void TVizeDataMemo::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

std::string TVizeDataMemo::GetText() const {
    if (ProjectPrinting(this)) return EvaluateDataText(const_cast<TVizeDataMemo*>(this), dataView_, dataField_);
    // While designing, the text is the field name or the component's name, in brackets.
    return "[" + (dataField_.empty() ? Name() : dataField_) + "]";
}

bool TVizeDataMemo::IsVisible() const {
    // Once IsPrintComplete is true, the memo counts as invisible.
    if (const_cast<TVizeDataMemo*>(this)->IsPrintComplete()) return false;
    return TVizeMemo::IsVisible();
}

void TVizeDataMemo::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeMemo::ReplaceReference(oldRef, newRef);
    if (oldRef && oldRef == dataView_) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
}

void TVizeDataMemo::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component == dataView_) dataView_ = nullptr;
    TVizeMemo::Notification(component, operation);
}

// ---------------------------------------------------- data mirror section

TVizeDataMirrorSection::TVizeDataMirrorSection(TComponent* owner) : TVizeSection(owner) {
    // The section always owns this list. While printing, mirrors_ can point at another section's
    // list instead.
    ownList_ = new TVizeDataMirrorList(this);
    mirrors_ = ownList_;
}

TVizeDataMirrorSection::~TVizeDataMirrorSection() {
    Destroying();
    SetOnMirrorValue(nullptr);
    // Only the own list is deleted; a shared list stays with its holder.
    delete ownList_;
    ownList_ = nullptr;
    mirrors_ = nullptr;
}

void TVizeDataMirrorSection::SetDataView(TVizeBaseDataView* v) { dataView_ = v; }

void TVizeDataMirrorSection::SetOnMirrorValue(TVizeStringEvent* e) { SwapEvent(onMirrorValue_, e, this); }

void TVizeDataMirrorSection::SetDataMirrors(TVizeDataMirrorList* list) {
    // While printing, the given list is used as it is, shared with its holder.
    if (ProjectPrinting(this) && list) {
        UseList(list, list->Holder());
        LinkMirrorItems();
        return;
    }
    // Otherwise the list's items are copied into the own list, so the caller keeps its list; with
    // null or the own list, the section just goes back to the own list.
    UseList(ownList_, nullptr);
    if (!list || list == ownList_) return;
    ownList_->Clear();
    for (int i = 0; i < list->Count(); ++i) {
        auto* from = dynamic_cast<TVizeDataMirror*>(list->Items(i));
        if (!from) continue;
        auto* item = new TVizeDataMirror(this);
        item->DataValue = from->DataValue;
        item->SectionMirror = from->SectionMirror.Get();
        item->IsDefault = from->IsDefault;
        ownList_->Add(item);
    }
    LinkMirrorItems();
}

TVizeDataMirrorList* TVizeDataMirrorSection::Mirrors() const {
    // When the holder of a shared list is being destroyed, the own list is returned instead of the
    // list going away with it.
    if (shared_ && sharedFrom_ && sharedFrom_->ComponentState().Contains(csDestroying)) return ownList_;
    return mirrors_;
}

void TVizeDataMirrorSection::UseList(TVizeDataMirrorList* list, TVizeComponent* holder) {
    // Null means the own list; shared_ is true exactly when the list is another one, and only then
    // is the holder kept.
    mirrors_ = list ? list : ownList_;
    shared_ = mirrors_ != ownList_;
    sharedFrom_ = shared_ ? holder : nullptr;
}

void TVizeDataMirrorSection::Print(TBaseReport* report) {
    PrepareContent();
    // The destructor calls ReleaseContent after printing, even when Print throws.
    struct Release {
        TVizeDataMirrorSection* s;
        ~Release() { s->ReleaseContent(); }
    } release{this};
    TVizeSection::Print(report);
}

void TVizeDataMirrorSection::PrepareContent() {
    // Until ReleaseContent runs, further calls do nothing.
    if (prepared_) return;
    LinkMirrorItems();
    // The design mirror is kept, so ReleaseContent can put it back.
    savedMirror_ = Mirror();
    LinkTo(this, savedMirror_);
    TVizeDataMirrorSection* s = this;
    // A chain of mirror sections that comes back to one already chosen
    // would choose for ever: it is an error on the second visit.
    std::vector<TVizeDataMirrorSection*> visited;
    // Each section in the chain evaluates its field, lets OnMirrorValue change the value, and
    // picks the first matching item, or else the first default item. If that choice is a data
    // mirror section, it chooses in turn: A matching "X" picks mirror section B, B picks plain
    // section C, and the walk stops.
    while (s) {
        if (std::find(visited.begin(), visited.end(), s) != visited.end())
            throw EVizeException(Trans("Mirror of \"") + Name() + Trans("\" refers back to itself."));
        visited.push_back(s);
        std::string v = EvaluateDataText(s, s->dataView_, s->dataField_);
        if (s->onMirrorValue_) {
            s->onMirrorValue_->Value = v;
            s->onMirrorValue_->Execute();
            v = s->onMirrorValue_->Value;
        }
        TVizeSection* m = nullptr;
        TVizeDataMirrorList* list = s->Mirrors();
        for (int i = 0; list && i < list->Count(); ++i) {
            TVizeDataMirror* item = list->Item(i);
            if (item->IsDefault && !m) m = item->SectionMirror;
            // CompareCase makes the comparison exact; otherwise it ignores case under the locale.
            bool same = s->compareCase_ ? v == item->DataValue : SameTextLocale(v, item->DataValue);
            if (same) {
                m = item->SectionMirror;
                break;
            }
        }
        // A section chosen as its own mirror means no mirror.
        if (m == s) m = nullptr;
        s->SetMirror(m);
        s = dynamic_cast<TVizeDataMirrorSection*>(m);
    }
    TVizeSection::PrepareContent();
    // Only a section placed directly on the page saves the adjusted state.
    if (Parent() && Parent() == Page()) SaveAdjustedState();
    prepared_ = true;
}

void TVizeDataMirrorSection::ReleaseContent() {
    if (!prepared_) return;
    TVizeSection::ReleaseContent();
    // The mirror chosen while printing gets its design state back, and the saved mirror is set
    // again.
    if (Mirror() != savedMirror_) {
        if (Mirror()) Mirror()->RestoreDesignState();
        SetMirror(savedMirror_);
    }
    prepared_ = false;
}

void TVizeDataMirrorSection::ReplaceReference(TVizeComponent* oldRef, TVizeComponent* newRef) {
    TVizeSection::ReplaceReference(oldRef, newRef);
    if (!oldRef) return;
    if (oldRef == dataView_) SetDataView(dynamic_cast<TVizeBaseDataView*>(newRef));
    // Items pointing at oldRef take newRef if it is a section, or null if it is not.
    auto* section = dynamic_cast<TVizeSection*>(newRef);
    TVizeDataMirrorList* mirrors = Mirrors();
    for (int i = 0; mirrors && i < mirrors->Count(); ++i) {
        if (mirrors->Item(i)->SectionMirror != oldRef) continue;
        mirrors->Item(i)->SectionMirror = section;
        // A list shared while printing is held by another section: this
        // one hears of the new section too.
        LinkTo(this, section);
    }
}

void TVizeDataMirrorSection::LinkMirrorItems() {
    // Both the own list and the one in use; they are the same list when nothing is shared.
    for (TVizeDataMirrorList* list : {ownList_, Mirrors()})
        for (int i = 0; list && i < list->Count(); ++i) LinkTo(this, list->Item(i)->SectionMirror);
}

void TVizeDataMirrorSection::ProjectLoaded() {
    TVizeSection::ProjectLoaded();
    // After loading, the sections named by the items are linked for free notification.
    LinkMirrorItems();
}

bool TVizeDataMirrorSection::RefersTo(const TComponent* target) {
    // What a print saved to restore afterwards, and the mirror items.
    if (static_cast<const TComponent*>(saved_.DataView) == target) return true;
    if (static_cast<const TComponent*>(savedMirror_) == target) return true;
    // The section whose list is shared, now or in the saved state.
    if (static_cast<const TComponent*>(sharedFrom_) == target) return true;
    if (static_cast<const TComponent*>(saved_.MirrorsHolder) == target) return true;
    for (TVizeDataMirrorList* list : {ownList_, Mirrors()})
        for (int i = 0; list && i < list->Count(); ++i)
            if (static_cast<const TComponent*>(list->Item(i)->SectionMirror) == target) return true;
    return TVizeSection::RefersTo(target);
}

void TVizeDataMirrorSection::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) {
        // A section being freed takes its list along: sharing it ends.
        if (component->ComponentState().Contains(csDestroying)) {
            if (shared_ && component == sharedFrom_) UseList(ownList_, nullptr);
            if (component == saved_.MirrorsHolder) {
                saved_.Mirrors = nullptr;
                saved_.MirrorsHolder = nullptr;
            }
        }
        // Plain references to the freed component are cleared as well.
        if (component == dataView_) dataView_ = nullptr;
        if (component == saved_.DataView) saved_.DataView = nullptr;
        if (component == savedMirror_) savedMirror_ = nullptr;
        // Mirror items are not components: a freed section is taken out of
        // them here.
        for (TVizeDataMirrorList* list : {ownList_, Mirrors()})
            for (int i = 0; list && i < list->Count(); ++i)
                if (static_cast<TComponent*>(list->Item(i)->SectionMirror) == component)
                    list->Item(i)->SectionMirror = nullptr;
    }
    TVizeSection::Notification(component, operation);
}

void TVizeDataMirrorSection::SaveDesignState() {
    TVizeSection::SaveDesignState();
    TVizeDataMirrorList* mirrors = Mirrors();
    // The holder is saved only when the list in use is not the own one.
    saved_ = {Anchor(), compareCase_, dataField_, mirrors, dataView_, DisplayOn(), Tag(),
              mirrors != ownList_ ? sharedFrom_.Get() : nullptr};
    // From now on RestoreSaved has values to put back.
    savedValid_ = true;
}

void TVizeDataMirrorSection::RestoreSaved() {
    // Nothing saved yet: the values in place are the design values.
    if (!savedValid_) return;
    SetAnchor(saved_.Anchor);
    compareCase_ = saved_.CompareCase;
    dataField_ = saved_.DataField;
    // A list shared while printing goes back to the section's own.
    if (saved_.Mirrors && !shared_)
        UseList(saved_.Mirrors, saved_.MirrorsHolder);
    else
        UseList(ownList_, nullptr);
    dataView_ = saved_.DataView;
    SetDisplayOn(saved_.DisplayOn);
    SetTag(saved_.Tag);
}

void TVizeDataMirrorSection::RestoreDesignState() {
    // Saved values come back first, then the print content is released, which restores the mirror,
    // then the base class restores its own state.
    RestoreSaved();
    ReleaseContent();
    TVizeSection::RestoreDesignState();
}

// Mirror items may lead back to this section (two sections listing each
// other): a section already on the way is not visited again.
void TVizeDataMirrorSection::SaveAdjustedState() {
    TVizeSection::SaveAdjustedState();
    // The base class saves on every call; only the visit to mirror items is guarded.
    if (adjusting_) return;
    adjusting_ = true;
    // The flag is cleared when the call ends, on an exception too.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{adjusting_};
    TVizeDataMirrorList* mirrors = Mirrors();
    for (int i = 0; mirrors && i < mirrors->Count(); ++i)
        if (TVizeSection* m = mirrors->Item(i)->SectionMirror; m && m != this) m->SaveAdjustedState();
}

void TVizeDataMirrorSection::RestoreAdjustedState() {
    // This section's own values are restored on every call; the mirror sections are visited only
    // when no visit is under way.
    RestoreSaved();
    if (!adjusting_) {
        adjusting_ = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{adjusting_};
        TVizeDataMirrorList* mirrors = Mirrors();
        for (int i = 0; mirrors && i < mirrors->Count(); ++i)
            if (TVizeSection* m = mirrors->Item(i)->SectionMirror; m && m != this) m->RestoreAdjustedState();
    }
    TVizeSection::RestoreAdjustedState();
}

// ------------------------------------------------------------- start-up

namespace {
void RegisterVzCsDataClasses() {
    if (VizeHooks().Palette) VizeHooks().Palette("Report", Trans("Report"), "");
    // The first four classes from VzCsRpt go on the "Report" palette next to this file's classes,
    // so that list must hold at least four.
    std::vector<TVizeClassRef> rpt = VzCsRptClasses();
    RegisterClasses("Report",
                    {TVizeDataText::StaticClass(), TVizeDataMemo::StaticClass(), TVizeCalcText::StaticClass(),
                     TVizeDataMirrorSection::StaticClass(), rpt[0], rpt[1], rpt[2], rpt[3],
                     TVizeCalcOp::StaticClass(), TVizeCalcTotal::StaticClass(), TVizeCalcController::StaticClass()},
                    10);
    RegisterModuleClasses("VzCsData",
                          {TVizeDataText::StaticClass(), TVizeDataMemo::StaticClass(), TVizeCalcText::StaticClass(),
                           TVizeDataMirrorSection::StaticClass(), TVizeCalcOp::StaticClass(),
                           TVizeCalcTotal::StaticClass(), TVizeCalcController::StaticClass()},
                          6);
    RegisterModuleClasses("VzCsRpt", rpt, 3);
}
}  // namespace

void InitializeVzCsData() { RegisterProc("VZCL", RegisterVzCsDataClasses); }

void TVizeDataMirrorSection::PaintSelf(TCanvas* canvas) {
    canvas->Brush()->SetColor(clWhite);
    PaintDottedFrame(canvas, TColor(0xFF00FF));
}
