#pragma once

// What screen readers learn of the window's push buttons and single-line text fields. Qt 6.4's
// Quick accessibility reports a disabled control as enabled, and says nothing of a masked field
// (it would give its clear text as the value). These interfaces, built on Qt's public
// accessibility API from the control's `Accessible` attached properties, report:
// - a disabled control as disabled (and not focusable);
// - a masked field with its name (its `accessibleName` property, which Qt leaves alone) and its
//   dots as the value, never the secret;
// - everything else as Qt does: role, name, description, the attached states, the press action.
namespace ControlAccessibility {

// Installs the interfaces for the whole process; calling it again does nothing. To be called
// before the first scene is loaded: an object keeps the interface it was first given.
void install();

} // namespace ControlAccessibility
