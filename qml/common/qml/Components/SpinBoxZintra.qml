import "Controls"

// Numeric field, 70 by 24: a committed value is rounded and clamped to from..to.
SpinBoxBase {}
