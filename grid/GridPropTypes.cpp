/*
 * Supplies each cell attribute's default value by property id, says which ids affect painting,
 * compares two Variants, and holds the name tables used to stream enumerated attributes to form
 * files by ordinal. Each name table is a function-local static, built on its first call and
 * returned by reference to every caller.
 */
#include "grid/GridPropTypes.h"

#include "grid/GridEnumNames.h"

#include "grid/GRGLib.h"

// An id not listed here gets an empty Variant. Object-valued ids default to a null object.
// Enumerated ids default to a Byte ordinal that indexes the name tables below: gpButtonType 3 is
// "btDefault", gpHorzAlignment 3 is "htaDefault", gpControlType 4 is "ctDefault", and gpWordWrap
// and gpReadOnly 2 are "wwDefault" and "roDefault".
Variant DefaultPropValue(TgrPropId id) {
    switch (id) {
        case gpColor: return Variant(Integer(grColorNotSet));
        case gpFont:
        case gpCombo:
        case gpDateTimeDef:
        case gpObject: return ObjectToVariant(nullptr);
        case gpReadOnlyFlag:
        case gpAlign:
        case gpIs3D:
        case gpSelected: return Variant(false);
        case gpParentFont:
        case gpParentCombo: return Variant(true);
        case gpMaskName: return Variant(std::string());
        case gpAlignment:
        case gpDropDownStyle:
        case gpTag: return Variant(Byte(0));
        case gpWordWrap:
        case gpReadOnly:
        case gpPicture: return Variant(Byte(2));
        case gpButtonType:
        case gpHorzAlignment:
        case gpVertAlignment: return Variant(Byte(3));
        case gpControlType: return Variant(Byte(4));
        case gpSpinOptions: return Variant(Byte(7));
        case gpSpinIncrement: return Variant(Byte(1));
        default: return Variant();
    }
}

// Only the seven ids listed answer true. Every other id, gpControlType and gpButtonType among
// them, answers false.
bool IsDrawingPropId(TgrPropId id) {
    switch (id) {
        case gpColor:
        case gpFont:
        case gpAlign:
        case gpAlignment:
        case gpWordWrap:
        case gpParentFont:
        case gpPicture: return true;
        default: return false;
    }
}

bool SameVariantValue(const Variant& a, const Variant& b) {
    return VariantsMatch(a, b);
}

// ------------------------------------------------------------ enumeration names

const std::vector<std::string>& GrButtonTypeNames() {
    // An attribute is written by its position in this list, so reordering or inserting entries
    // changes how stored ordinals are named. Appending at the end keeps existing ordinals.
    static const std::vector<std::string> names = {"btNone",  "btNormal", "btCombo", "btDefault",
                                                    "btDateTimeDropDown", "btDateTimePopup", "btVertSpin",
                                                    "btHorzSpin"};
    return names;
}

const std::vector<std::string>& GrDrawOptionNames() {
    static const std::vector<std::string> names = {"dopOn", "dopOff", "dopDefault"};
    return names;
}

const std::vector<std::string>& GrControlTypeNames() {
    static const std::vector<std::string> names = {"ctNone", "ctText", "ctCheck", "ctPicture", "ctDefault"};
    return names;
}

const std::vector<std::string>& GrDropDownStyleNames() {
    static const std::vector<std::string> names = {"ddDropDown", "ddDropDownList"};
    return names;
}

const std::vector<std::string>& GrHorzAlignmentNames() {
    static const std::vector<std::string> names = {"htaLeft", "htaRight", "htaCenter", "htaDefault"};
    return names;
}

const std::vector<std::string>& GrVertAlignmentNames() {
    static const std::vector<std::string> names = {"vtaTop", "vtaBottom", "vtaCenter", "vtaDefault"};
    return names;
}

const std::vector<std::string>& GrReadOnlyNames() {
    static const std::vector<std::string> names = {"roOn", "roOff", "roDefault"};
    return names;
}

const std::vector<std::string>& GrWordWrapNames() {
    static const std::vector<std::string> names = {"wwOn", "wwOff", "wwDefault"};
    return names;
}
