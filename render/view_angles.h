#pragma once
// Angle rules shared by the models' yaw and pitch handling.

namespace render {

// The angle truncated to whole degrees, remainder 360 with the sign of the
// angle (-370.7 gives -10, 725.9 gives 5). An angle that is not finite
// (a drag over a zero-sized window) gives 0, so the view recovers.
float WholeDegreeRemainder(float degrees);

// The angle truncated toward zero as an int, saturating at the int range;
// NaN gives 0.
int TruncateToInt(float degrees);

}  // namespace render
