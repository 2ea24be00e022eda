/*
 * Registers the effects library's classes with the type registry. Each TClassRegistrar names a
 * class and its parent and chains its published properties. A value property gets a getter and a
 * setter, an object property a getter alone, and each enumeration and set type the names of its
 * members. RegisterEffectsClasses runs the groups once, in this order: standard classes, effect
 * objects, components, controls. That order puts each parent, and each class of this file named as
 * a property type, before the class that names it.
 */
#include "effects/EffectsClasses.h"

#include "effects/fxclass.h"
#include "effects/fxctrlA.h"
#include "effects/fxextcA.h"
#include "effects/fxobjs.h"
#include "effects/PlotGraph.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

// One name list serves both TFxCaption.Alignment and TFxBaseLabel.Alignment, so the two
// "TFxAlignment" registrations cannot disagree.
const std::vector<std::string> kAlignments{"agTopLeft",    "agTopCenter", "agTopRight",
                                           "agCenterLeft", "agCenter",    "agCenterRight",
                                           "agBottomLeft", "agBottomCenter", "agBottomRight"};
// Shared by TFxBevel's StyleInner and StyleOuter, both of type "TFxBevelStyle".
const std::vector<std::string> kBevelStyles{"bvNone",         "bvLowered", "bvRaised", "bvFrameLowered",
                                            "bvFrameRaised",  "bvNormal",  "bvShadow"};
// Used only by TFxIniCtrl.IniPrefix.
const std::vector<std::string> kPathPrefixes{"ppWindows", "ppSystem", "ppProgram", "ppFixed"};

// The sub-objects that controls hold as object properties. TFxObject is registered with no
// properties of its own, as the parent of the rest.
void RegisterEffectObjects() {
    TClassRegistrar<TFxObject>("TFxObject", "TPersistent");
    // An integer property may name its type as a last argument, here "TFxBevelWidth"; colours use
    // Color rather than Integer. BorderSides is a set of four members, well inside the 32 members
    // a stored set keeps.
    TClassRegistrar<TFxBevel>("TFxBevel", "TFxObject")
        .Enum("StyleInner", "TFxBevelStyle", kBevelStyles, &TFxBevel::StyleInner, &TFxBevel::SetStyleInner)
        .Enum("StyleOuter", "TFxBevelStyle", kBevelStyles, &TFxBevel::StyleOuter, &TFxBevel::SetStyleOuter)
        .Integer("WidthInner", &TFxBevel::WidthInner, &TFxBevel::SetWidthInner, "TFxBevelWidth")
        .Integer("WidthOuter", &TFxBevel::WidthOuter, &TFxBevel::SetWidthOuter, "TFxBevelWidth")
        .Color("BorderColor", &TFxBevel::BorderColor, &TFxBevel::SetBorderColor)
        .Set("BorderSides", "TFxFrameSides", {"fsBottom", "fsLeft", "fsRight", "fsTop"}, &TFxBevel::BorderSides,
             &TFxBevel::SetBorderSides)
        .Integer("BorderWidth", &TFxBevel::BorderWidth, &TFxBevel::SetBorderWidth, "TFxBorderWidth")
        .Integer("BorderInnerWidth", &TFxBevel::BorderInnerWidth, &TFxBevel::SetBorderInnerWidth, "TFxBorderWidth")
        .Enum("EdgeStyle", "TFxEdgeStyle",
              {"etRaisedInner", "etRaisedOuter", "etSunkenInner", "etSunkenOuter", "etBump", "etEtched", "etRaised",
               "etSunken"},
              &TFxBevel::EdgeStyle, &TFxBevel::SetEdgeStyle)
        .Color("LightColor", &TFxBevel::LightColor, &TFxBevel::SetLightColor)
        .Enum("Mode", "TFxBevelMode", {"bmCustom", "bmStandard", "bmEdge"}, &TFxBevel::Mode, &TFxBevel::SetMode)
        .Color("ShadowColor", &TFxBevel::ShadowColor, &TFxBevel::SetShadowColor)
        .Enum("StandardStyle", "TFxBorderStyle",
              {"lsNone", "lsSingle", "lsLowered", "lsRaised", "lsRaisedspb", "lsLoweredspb", "lsFrameInset",
               "lsFrameOffset", "lsWindowBorder", "lsSingleRaised", "lsSingleLowered", "lsDoubleRaised",
               "lsDoubleLowered"},
              &TFxBevel::StandardStyle, &TFxBevel::SetStandardStyle);
    // Direction has a read function and no setter, unlike the other five properties.
    TClassRegistrar<TFxGradient>("TFxGradient", "TFxObject")
        .Color("Color", &TFxGradient::Color, &TFxGradient::SetColor)
        .Integer("ColorCount", &TFxGradient::ColorCount, &TFxGradient::SetColorCount, "TFxColorCount")
        .Enum("Style", "TFxGradientStyle",
              {"gstHorizontal", "gstVertical", "gstSquare", "gstElliptic", "gstTopLeft", "gstTopRight",
               "gstBottomLeft", "gstBottomRight"},
              &TFxGradient::Style, &TFxGradient::SetStyle)
        .Color("EndColor", &TFxGradient::EndColor, &TFxGradient::SetEndColor)
        .Bool("PaletteRealize", &TFxGradient::PaletteRealize, &TFxGradient::SetPaletteRealize)
        .ReadOnlyStored("Direction", &TFxGradient::ReadDirection);
    // A colour and a four-name mode, the only two properties of this object.
    TClassRegistrar<TFxTransparent>("TFxTransparent", "TFxObject")
        .Color("Color", &TFxTransparent::Color, &TFxTransparent::SetColor)
        .Enum("Mode", "TFxTransparentMode", {"tpNone", "tpRestoreBack", "tpTransparentColor", "tpRBTranspColor"},
              &TFxTransparent::Mode, &TFxTransparent::SetMode);
    // Tracing names no type, unlike the two depths typed "Byte"; Depth3D is read-only, like
    // TFxGradient.Direction.
    TClassRegistrar<TFx3DCaption>("TFx3DCaption", "TFxObject")
        .Integer("LightDepth", &TFx3DCaption::LightDepth, &TFx3DCaption::SetLightDepth, "Byte")
        .Integer("ShadowDepth", &TFx3DCaption::ShadowDepth, &TFx3DCaption::SetShadowDepth, "Byte")
        .Color("LightColor", &TFx3DCaption::LightColor, &TFx3DCaption::SetLightColor)
        .Color("ShadowColor", &TFx3DCaption::ShadowColor, &TFx3DCaption::SetShadowColor)
        .Enum("Style", "TFxThreeDStyle",
              {"tdNone", "tdSunken", "tdRaised", "tdSunkenShadow", "tdRaisedShadow", "tdPColorSunken",
               "tdPColorRaised", "tdShadow"},
              &TFx3DCaption::Style, &TFx3DCaption::SetStyle)
        .Integer("Tracing", &TFx3DCaption::Tracing, &TFx3DCaption::SetTracing)
        .ReadOnlyStored("Depth3D", &TFx3DCaption::ReadDepth3D);
    // Registered after TFx3DCaption, its parent, and before TFxCaption and TFxCustomLabel, whose
    // FontFx properties name it. It adds Angle and two positions to the inherited properties.
    TClassRegistrar<TFxEffectCaption>("TFxEffectCaption", "TFx3DCaption")
        .Integer("Angle", &TFxEffectCaption::Angle, &TFxEffectCaption::SetAngle, "TFxAngle")
        .Integer("PosX", &TFxEffectCaption::PosX, &TFxEffectCaption::SetPosX, "Word")
        .Integer("PosY", &TFxEffectCaption::PosY, &TFxEffectCaption::SetPosY, "Word");
    // The static_cast picks the SetColor overload that takes a TColor; without it the overloaded
    // name could not be passed as a member pointer.
    TClassRegistrar<TFxSimpleBevel>("TFxSimpleBevel", "TFxObject")
        .Color("Color", &TFxSimpleBevel::Color, static_cast<void (TFxSimpleBevel::*)(TColor)>(&TFxSimpleBevel::SetColor))
        .Integer("Width", &TFxSimpleBevel::Width, &TFxSimpleBevel::SetWidth, "TFxBevelWidth")
        .Enum("Style", "TFxSimpleBevelStyle", {"sbNormal", "sbInset", "sbOffset"}, &TFxSimpleBevel::Style,
              &TFxSimpleBevel::SetStyle)
        .Color("LightColor", &TFxSimpleBevel::LightColor, &TFxSimpleBevel::SetLightColor)
        .Color("ShadowColor", &TFxSimpleBevel::ShadowColor, &TFxSimpleBevel::SetShadowColor);
    // Bitmap and Gradient are registered with a getter only, so the registry offers no setter to
    // replace either object.
    TClassRegistrar<TFxShapeFill>("TFxShapeFill", "TFxObject")
        .Object("Bitmap", "TBitmap", &TFxShapeFill::Bitmap)
        .Enum("Style", "TFxFillStyle", {"sfNone", "sfBrushBitmap", "sfBrush", "sfBitmap", "sfGradient"},
              &TFxShapeFill::Style, &TFxShapeFill::SetStyle)
        .Object("Gradient", "TFxGradient", &TFxShapeFill::Gradient)
        .Enum("TileMode", "TFxTileMode", {"tmNone", "tmCenter", "tmStretch", "tmTile"}, &TFxShapeFill::TileMode,
              &TFxShapeFill::SetTileMode);
    // Inherits Bitmap, Style, Gradient and TileMode from TFxShapeFill and adds Brush and a
    // three-member set.
    TClassRegistrar<TFxFillObject>("TFxFillObject", "TFxShapeFill")
        .Object("Brush", "TBrush", &TFxFillObject::Brush)
        .Set("Options", "TFxFillOptions", {"foFillInner", "foQuickDraw", "foGrUseBitmap"}, &TFxFillObject::Options,
             &TFxFillObject::SetOptions);
    // Depth is typed "TFxShadowDepth"; Style has three names.
    TClassRegistrar<TFxShadow>("TFxShadow", "TFxObject")
        .Color("Color", &TFxShadow::Color, &TFxShadow::SetColor)
        .Integer("Depth", &TFxShadow::Depth, &TFxShadow::SetDepth, "TFxShadowDepth")
        .Enum("Style", "TFxShadowStyle", {"hssNone", "hssSolid", "hssTracing"}, &TFxShadow::Style,
              &TFxShadow::SetStyle);
    // FontFx names TFxEffectCaption, which is registered above; Alignment reuses the shared list.
    TClassRegistrar<TFxCaption>("TFxCaption", "TFxObject")
        .Enum("Alignment", "TFxAlignment", kAlignments, &TFxCaption::Alignment, &TFxCaption::SetAlignment)
        .String("Caption", &TFxCaption::Caption, &TFxCaption::SetCaption)
        .Object("Font", "TFont", &TFxCaption::Font)
        .Object("FontFx", "TFxEffectCaption", &TFxCaption::FontFx)
        .Bool("MultiLine", &TFxCaption::MultiLine, &TFxCaption::SetMultiLine);
}

// Non-visual components. TFxComponent carries only About and is not marked Creatable, while
// TFxIniCtrl and TFxTimerPool are.
void RegisterComponents() {
    TClassRegistrar<TFxComponent>("TFxComponent", "TComponent")
        .String("About", &TFxComponent::About, &TFxComponent::SetAbout);
    // Target, RegRoot and IniPrefix are enumerations; MaxEntries is an integer typed "Byte".
    TClassRegistrar<TFxIniCtrl>("TFxIniCtrl", "TFxComponent")
        .Creatable()
        .Bool("AlphaCounter", &TFxIniCtrl::AlphaCounter, &TFxIniCtrl::SetAlphaCounter)
        .Bool("Common", &TFxIniCtrl::Common, &TFxIniCtrl::SetCommon)
        .String("IniFile", &TFxIniCtrl::IniFile, &TFxIniCtrl::SetIniFile)
        .Enum("IniPrefix", "TFxPathPrefix", kPathPrefixes, &TFxIniCtrl::IniPrefix, &TFxIniCtrl::SetIniPrefix)
        .Integer("MaxEntries", &TFxIniCtrl::MaxEntries, &TFxIniCtrl::SetMaxEntries, "Byte")
        .Bool("NetUser", &TFxIniCtrl::NetUser, &TFxIniCtrl::SetNetUser)
        .String("User", &TFxIniCtrl::User, &TFxIniCtrl::SetUser)
        .String("RegPath", &TFxIniCtrl::RegPath, &TFxIniCtrl::SetRegPath)
        .Enum("RegRoot", "TFxRegRootKey",
              {"rpClassesRoot", "rpCurrentUser", "rpLocalMachine", "rpUsers", "rpCurrentConfig", "rpDynData"},
              &TFxIniCtrl::RegRoot, &TFxIniCtrl::SetRegRoot)
        .Enum("Target", "TFxIniTarget", {"itIniFile", "itRegistry", "itAuto"}, &TFxIniCtrl::Target,
              &TFxIniCtrl::SetTarget);
    // OnTimer is registered as an event rather than as a value property.
    TClassRegistrar<TFxTimerPool>("TFxTimerPool", "TFxComponent")
        .Creatable()
        .Integer("MinInterval", &TFxTimerPool::MinInterval, &TFxTimerPool::SetMinInterval, "TFxTimerInterval")
        .Event("OnTimer", &TFxTimerPool::OnTimer);
}

// Visual controls, parents first: TFxBaseGraphicControl comes before every control derived from
// it, and TFxCustomNImage before TFxNImage, whose Control property names it. TPlotGraph derives
// from the standard TImage, and each of its Default calls follows the property it gives a default
// to.
void RegisterControls() {
    // About, Transparent and the two mouse events are inherited by every control registered below
    // it.
    TClassRegistrar<TFxBaseGraphicControl>("TFxBaseGraphicControl", "TGraphicControl")
        .String("About", &TFxBaseGraphicControl::About, &TFxBaseGraphicControl::SetAbout)
        .Bool("Transparent", &TFxBaseGraphicControl::Transparent, &TFxBaseGraphicControl::SetTransparent)
        .Event("OnMouseEnter", &TFxBaseGraphicControl::OnMouseEnter)
        .Event("OnMouseExit", &TFxBaseGraphicControl::OnMouseExit);
    // Bevel names TFxBevel, which RegisterEffectObjects registers before this function runs.
    TClassRegistrar<TFxGraphicControl>("TFxGraphicControl", "TFxBaseGraphicControl")
        .Object("Bevel", "TFxBevel", &TFxGraphicControl::Bevel);
    // FocusControl is registered with Component<TWinControl>, which takes a getter and a setter,
    // unlike the getter-only Object properties.
    TClassRegistrar<TFxBaseLabel>("TFxBaseLabel", "TFxBaseGraphicControl")
        .Enum("Alignment", "TFxAlignment", kAlignments, &TFxBaseLabel::Alignment, &TFxBaseLabel::SetAlignment)
        .Bool("AutoSize", &TFxBaseLabel::AutoSize, &TFxBaseLabel::SetAutoSize)
        .Component<TWinControl>("FocusControl", "TWinControl", &TFxBaseLabel::FocusControl,
                                &TFxBaseLabel::SetFocusControl)
        .Bool("MultiLine", &TFxBaseLabel::MultiLine, &TFxBaseLabel::SetMultiLine)
        .Bool("ShowAccelChar", &TFxBaseLabel::ShowAccelChar, &TFxBaseLabel::SetShowAccelChar);
    // The label's bevel is not published: stored forms leave it as it is made.
    TClassRegistrar<TFxCustomLabel>("TFxCustomLabel", "TFxBaseLabel")
        .Object("FontFx", "TFxEffectCaption", &TFxCustomLabel::FontFx);
    // Creatable, with a caption object and a fill object, both registered among the effect
    // objects.
    TClassRegistrar<TFxFill>("TFxFill", "TFxGraphicControl")
        .Creatable()
        .Object("Caption", "TFxCaption", &TFxFill::Caption)
        .Object("FillObject", "TFxFillObject", &TFxFill::FillObject);
    // Adds a brush background colour and a fill object to the label.
    TClassRegistrar<TFxCustomLabelFill>("TFxCustomLabelFill", "TFxCustomLabel")
        .Color("BrushBackColor", &TFxCustomLabelFill::BrushBackColor, &TFxCustomLabelFill::SetBrushBackColor)
        .Object("FillObject", "TFxFillObject", &TFxCustomLabelFill::FillObject);
    // Adds nothing to TFxCustomLabelFill except being Creatable.
    TClassRegistrar<TFxLabelFill>("TFxLabelFill", "TFxCustomLabelFill").Creatable();
    // Bevel here names TFxSimpleBevel rather than TFxBevel.
    TClassRegistrar<TFxCustomLight>("TFxCustomLight", "TFxBaseGraphicControl")
        .Object("Bevel", "TFxSimpleBevel", &TFxCustomLight::Bevel)
        .Enum("LightColor", "TFxLightColor",
              {"lcNone", "lcBlue", "lcRed", "lcGreen", "lcYellow", "lcMarine", "lcPurple"},
              &TFxCustomLight::LightColor, &TFxCustomLight::SetLightColor)
        .Enum("Style", "TFxLightStyle", {"ltRect", "ltRound"}, &TFxCustomLight::Style, &TFxCustomLight::SetStyle)
        .Bool("DrawExtended", &TFxCustomLight::DrawExtended, &TFxCustomLight::SetDrawExtended);
    // The only creatable light class; TFxCustomLight is not marked Creatable.
    TClassRegistrar<TFxLight>("TFxLight", "TFxCustomLight")
        .Creatable()
        .Bool("Active", &TFxLight::Active, &TFxLight::SetActive);
    // Not marked Creatable; of the image classes in this file, only TFxNImage is.
    TClassRegistrar<TFxBaseImage>("TFxBaseImage", "TFxGraphicControl")
        .Bool("QuickDraw", &TFxBaseImage::QuickDraw, &TFxBaseImage::SetQuickDraw)
        .Enum("Style", "TFxBitmapStyle",
              {"sbNone", "sbCenter", "sbStretch", "sbTile", "sbKeepAspRatio", "sbKeepWidth", "sbKeepHeight",
               "sbAutosize"},
              &TFxBaseImage::Style, &TFxBaseImage::SetStyle);
    // Has no properties of its own; it is registered so that TFxNImage can derive from it and name
    // it as the Control type.
    TClassRegistrar<TFxCustomNImage>("TFxCustomNImage", "TFxBaseImage");
    // Control is a component reference limited to TFxCustomNImage; Bitmap and TransparentStyle are
    // getter-only objects.
    TClassRegistrar<TFxNImage>("TFxNImage", "TFxCustomNImage")
        .Creatable()
        .Object("Bitmap", "TBitmap", &TFxNImage::Bitmap)
        .Component<TFxCustomNImage>("Control", "TFxCustomNImage", &TFxNImage::Control, &TFxNImage::SetControl)
        .Object("TransparentStyle", "TFxTransparent", &TFxNImage::TransparentStyle);
    // The graph's properties take effect at its next drawing.
    TClassRegistrar<TPlotGraph>("TPlotGraph", "TImage")
        .Creatable()
        .Integer("ColorScheme", &TPlotGraph::ColorScheme, &TPlotGraph::SetColorScheme)
        .Default(1)
        // The default is the type a new graph has: a graph set to any other type, the
        // first one included, reads back as set.
        .Integer("DefaultGraphType", &TPlotGraph::DefaultGraphType, &TPlotGraph::SetDefaultGraphType)
        .Default(gtLinesAndMarkers)
        .Integer("DefaultYLegends", &TPlotGraph::DefaultYLegends, &TPlotGraph::SetDefaultYLegends)
        .Default(5)
        .Bool("AutoUpdateGraph", &TPlotGraph::AutoUpdateGraph, &TPlotGraph::SetAutoUpdateGraph)
        .Default(false)
        .Bool("MouseEdit", &TPlotGraph::MouseEdit, &TPlotGraph::SetMouseEdit)
        .Default(true)
        .Bool("MouseInfo", &TPlotGraph::MouseInfo, &TPlotGraph::SetMouseInfo)
        .Default(true)
        .Bool("ShowLegend", &TPlotGraph::ShowLegend, &TPlotGraph::SetShowLegend)
        .Default(true)
        .Integer("LegendWidth", &TPlotGraph::LegendWidth, &TPlotGraph::SetLegendWidth)
        .Default(150)
        .Integer("ThickLineWidth", &TPlotGraph::ThickLineWidth, &TPlotGraph::SetThickLineWidth)
        .Default(3)
        .Integer("AxisLineWidth", &TPlotGraph::AxisLineWidth, &TPlotGraph::SetAxisLineWidth)
        .Default(3)
        .Integer("HeaderFontSize", &TPlotGraph::HeaderFontSize, &TPlotGraph::SetHeaderFontSize)
        .Default(16)
        .Integer("LegendFontSize", &TPlotGraph::LegendFontSize, &TPlotGraph::SetLegendFontSize)
        .Default(7)
        .Integer("AxisFontSize", &TPlotGraph::AxisFontSize, &TPlotGraph::SetAxisFontSize)
        .Default(9)
        .Color("HeaderFontColor", &TPlotGraph::HeaderFontColor, &TPlotGraph::SetHeaderFontColor)
        .Default(0x800000)
        .Color("LegendFontColor", &TPlotGraph::LegendFontColor, &TPlotGraph::SetLegendFontColor)
        .Default(0x800000)
        .Color("AxisFontColor", &TPlotGraph::AxisFontColor, &TPlotGraph::SetAxisFontColor)
        .Default(0x800000);
}

}  // namespace

// The static flag makes every call after the first return at once. It is set before registering,
// so a call reached during registration also returns.
void RegisterEffectsClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterStandardClasses();  // the parents named here
    // Effect objects go first, because the controls' object properties name their classes.
    RegisterEffectObjects();
    RegisterComponents();
    RegisterControls();
}
