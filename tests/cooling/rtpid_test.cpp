#include "cooling/rtpid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavora {
namespace {

/// Position form with the given gains, steady state 0, wide clamps and rate clamp, T = 1.
TRTPID Position(double prop, double integ = 0, double deriv = 0, double filter = 0) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, prop, integ, deriv, -1e9, 1e9, 1e9, 1, filter);
  return pid;
}

TEST(RTPIDTest, ProportionalPositionForm) {
  TRTPID pid = Position(1);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(4, 10), 6);
  EXPECT_DOUBLE_EQ(pid.setpoint, 10);
  EXPECT_DOUBLE_EQ(pid.newerror, 6);
}

TEST(RTPIDTest, IntegralUsesThePreviousErrorsAndStopsWhileClamped) {
  // Kp = 1, Ki = 1·1·0.5: the sum holds the errors before the current one.
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 0.5, 0, -100, 100, 1e9, 1, 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(8, 10), 2);          // e = 2, sum 0
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(8, 10), 2 + 0.5 * 2);  // sum 2
  EXPECT_DOUBLE_EQ(pid.sumerror, 2);
  // A clamped output leaves the sum where it was.
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(-500, 10), 100);
  EXPECT_DOUBLE_EQ(pid.sumerror, 2);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(500, 10), -100);
  EXPECT_DOUBLE_EQ(pid.sumerror, 2);
  pid.RTResetErrorTerms();
  EXPECT_EQ(pid.sumerror, 0);
  EXPECT_EQ(pid.e1, 0);
}

TEST(RTPIDTest, SmoothedDerivative) {
  // Kp = 1, Kd = 1·1/1: u = e + (3·(e1 − e2) + e − e3) / 6 with a constant error of 6.
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 0, 1, 0, 1, -1e9, 1e9, 1e9, 1, 0);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 6), 6 + 1);  // (0 + 6 − 0) / 6
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 6), 6 + 4);  // e1 = 6: (18 + 6) / 6
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 6), 6 + 1);  // e1 = e2 = 6
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 6), 6 + 0);  // e3 = 6 as well
}

TEST(RTPIDTest, RateClampLimitsTheChangePerSample) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 0, 5, 1, 0, 0, -1e9, 1e9, 2, 0.5, 0);  // ≤ 2 per s, T = 0.5
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 10), 6);                       // wanted 15 from the last 5
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, -10), 5);                      // wanted −5
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 0), 5);  // wanted 5: no change, sign(0) irrelevant
}

TEST(RTPIDTest, RateClampOfZeroOrBelowMeansNoLimit) {
  // The secondary cooling's own controllers carry a rate clamp of −1: they must follow the
  // error, not be pulled by 0.5 per sample whatever the error says.
  for (const int type : {0, 1})
    for (const double clamp : {-1.0, 0.0}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", clamp " << clamp);
      TRTPID pid;
      pid.RTSetPIDParameters(type, 0, 5, 1, 0, 0, -1e9, 1e9, clamp, 0.5, 0);
      const double steady = type == 0 ? 5 : 0;
      EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 0), steady);  // no error, no change
      EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 40), steady + 40);
    }
}

TEST(RTPIDTest, MeasurementFilter) {
  TRTPID pass = Position(1, 0, 0, 0);
  EXPECT_DOUBLE_EQ(pass.RTCalcPID(3, 0), -3);
  TRTPID frozen = Position(1, 0, 0, 1);  // a = 1: the filtered value stays at its first 0
  EXPECT_DOUBLE_EQ(frozen.RTCalcPID(3, 0), 0);
  EXPECT_DOUBLE_EQ(frozen.RTCalcPID(7, 0), 0);
  TRTPID half = Position(1, 0, 0, 0.5);
  EXPECT_DOUBLE_EQ(half.RTCalcPID(4, 0), -2);  // 0.5·4 + 0.5·0
  EXPECT_DOUBLE_EQ(half.RTCalcPID(4, 0), -3);  // 0.5·4 + 0.5·2
}

TEST(RTPIDTest, VelocityFormReturnsTheIncrement) {
  // prop 1, integ 0.5, deriv 0, T 1: Kp = 1.5, Ki = −1, Kd = 0.
  TRTPID pid;
  pid.RTSetPIDParameters(1, 0, 0, 1, 0.5, 0, -1e9, 1e9, 1e9, 1, 0);
  EXPECT_DOUBLE_EQ(pid.kp, 1.5);
  EXPECT_DOUBLE_EQ(pid.ki, -1);
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 2), 3);        // 1.5·2
  EXPECT_DOUBLE_EQ(pid.RTCalcPID(0, 2), 3 - 2);    // 1.5·2 − 1·2
  EXPECT_DOUBLE_EQ(pid.lastPIDValue, 1);
  TRTPID clamped;
  clamped.RTSetPIDParameters(1, 0, 0, 1, 0.5, 0, -0.5, 0.5, 1e9, 1, 0);
  EXPECT_DOUBLE_EQ(clamped.RTCalcPID(0, 2), 0.5);
}

TEST(RTPIDTest, SecondaryCoolingParametersAndBadPeriod) {
  TRTPID pid;
  pid.RTSetPIDParameters(0, 1000, 2, 200, 0.1, 100, 1, 1000, -1, 0.5, 0);
  EXPECT_DOUBLE_EQ(pid.kp, 200);
  EXPECT_DOUBLE_EQ(pid.ki, 10);
  EXPECT_DOUBLE_EQ(pid.kd, 40000);
  EXPECT_DOUBLE_EQ(pid.lastPIDValue, 2);
  EXPECT_THROW(pid.RTSetPIDParameters(0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0), std::invalid_argument);
}

}  // namespace
}  // namespace tavora
