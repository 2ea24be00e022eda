// Publishes the effect library's classes to the property registry, once: the effect
// objects (reached through their controls' nested properties, "Bevel.StyleOuter",
// "FillObject.Gradient.Color"), the components and the controls that stored forms
// create, among them the statistics graph.
#pragma once

void RegisterEffectsClasses();
