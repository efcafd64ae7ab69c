/*
 * The values run from 0 to 14 without gaps. As an unscoped enum over int they convert to int
 * implicitly, and the started outcome, zero, tests as false.
 */
#pragma once

// Outcome of a route activation, delivered with host event 36.
enum StartVoyageResult : int {
    SVR_Started = 0,
    SVR_InternalError1 = 1,
    SVR_InternalError2 = 2,
    SVR_IncorrectRouteGeometry = 3,
    SVR_TurningRadiusOutOfLimit = 4,
    SVR_EmptyRoute = 5,
    SVR_InvalidArguments = 6,
    SVR_AnotherRouteActivated = 7,
    SVR_NoShipPosition = 8,
    SVR_NoOwnShipSpeed = 9,
    SVR_NoOwnShipCourse = 10,
    SVR_Uninitialized = 11,
    SVR_CannotFindRoute = 12,
    SVR_InternalError13 = 13,
    SVR_TrackingModeEnabled = 14,
};
