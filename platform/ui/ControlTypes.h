#pragma once

// The state of a check box; the ordinals are stored in the layout settings.
enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The horizontal alignment of a control's text.
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
