// The computer drivers' records, running order and per-step decisions.
#include "race/computer_drivers.h"

CarAI CarAIs[MAX_CARS];
CarAI* TrackOrder[MAX_CARS + 1];
CarAI* RaceOrder[MAX_CARS + 1];
int32_t RunningOrderCount = 0;
uint32_t AiBonusCircuit = 0;

const int16_t DefaultCurveSpeeds[CURVE_POINTS] = {0, 178, 220, 251, 283, 304, 366, 32767};
const int16_t DefaultCurveValues[CURVE_POINTS] = {48, 69, 89, 67, 49, 40, 17, 0};

// Staged: the bodies follow in the next steps.
void InitComputerCars() {}
void UpdateComputerDrivers() {}
void DecideComputerCars() {}
void AdvanceLineNode() {}
void FindCarAhead() {}
void UpdateTargetSpeeds() {}
void UpdateDistanceAndLaps() {}
void SortRunningOrder() {}
void IntegrateComputerCars() {}
bool StraightAhead(const CarAI&, int32_t) {
    return false;
}
bool EdgeClear(const CarAI&, const LineNode*) {
    return false;
}
bool IsLaneClear(int32_t, const LineNode*) {
    return false;
}
bool WantsToOvertake(const CarAI&, int32_t, int32_t) {
    return false;
}
bool CanLeaveBox(int32_t) {
    return true;
}
bool KeepToLine(int32_t) {
    return true;
}
void SwitchToNode(CarAI&, LineNode*) {}
void FollowBrake(CarAI&, int32_t, int32_t) {}
void ApproachPitEntry(int32_t) {}
void DriveInPitLane(CarAI&) {}
void StartBoxManeuver(CarAI&) {}
int32_t CurveAtSpeed(const CarAI&) {
    return 0;
}
void EnterPitLane(CarAI&) {}
void AimAtNode(CarAI&) {}
void AdvancePitLane(CarAI&) {}
void SteerComputerCar(CarAI&) {}
void PlaceCarOnTrack(CarAI&, int32_t, int32_t, int32_t) {}
