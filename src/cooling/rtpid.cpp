/*
 * Runs one sample of a PID loop in position or velocity form. RTSetPIDParameters must be called
 * first, because it sets the gains and the sample period that every sample divides by. After that,
 * RTCalcPID sends each sample to the form chosen by PIDType. Both forms filter the measured value
 * and apply the rate limit and the clamps, and they keep their error history in members, so
 * samples must be fed in time order.
 */
#include "cooling/rtpid.h"

#include <cmath>
#include <stdexcept>

namespace tavora {

void TRTPID::RTResetErrorTerms() {
  e1 = e2 = e3 = 0;
  olderror = newerror = 0;
  sumerror = 0;
}

void TRTPID::RTSetPIDParameters(int ptype, double setpnt, double steadstat, double prop,
                                double integ, double deriv, double lowclmp, double highclmp,
                                double rateclmp, double sampleper, double filterconst) {
  if (!(sampleper > 0)) {
    throw std::invalid_argument("PID sample period must be positive");
  }
  PIDType = ptype;
  setpoint = setpnt;
  steadystate = steadstat;
  lowclamp = lowclmp;
  highclamp = highclmp;
  rateclamp = rateclmp;
  sampleperiod = sampleper;
  mvfilter = filterconst;
  lastPIDValue = steadstat;
  lastmv = 0;
  if (ptype == 0) {
    kp = prop;
    // Position form: integ acts as the reciprocal of the integral time and deriv as the derivative
    // time, each scaled by the sample period.
    ki = prop * sampleper * integ;
    kd = prop * deriv / sampleper;
  } else {
    // Velocity form: kp, ki and kd weight the current error, the error one sample back and the
    // error two samples back in the increment.
    kp = prop * (1 + sampleper * integ + deriv / sampleper);
    ki = -prop * (1 + 2 * deriv / sampleper);
    kd = prop * deriv / sampleper;
  }
}

namespace {
double Sign(double r) { return r >= 0 ? 1.0 : -1.0; }  // sign(0) = +1

// A rate clamp of 0 or below means no limit: taken literally it would move every sample by
// |clamp| · T in the direction of the wanted change, or against it, with no error at all.
bool RateExceeded(double rate, double clamp) { return clamp > 0 && std::fabs(rate) > clamp; }
}  // namespace

double TRTPID::Position(double currentval, double setpnt) {
  olderror = newerror;
  e3 = e2;
  e2 = e1;
  e1 = olderror;
  // The integral adds the previous sample's error, not the current one.
  const double sum = sumerror + olderror;
  setpoint = setpnt;
  const double m = (1 - mvfilter) * currentval + mvfilter * lastmv;
  const double e = setpnt - m;
  newerror = e;
  // Smoothed difference over four samples. Example: an error ramp of 0, 1, 2, 3 for e3, e2, e1, e
  // gives (3 · 1 + 3 − 0) / 6 = 1 per sample.
  const double d = (3 * (e1 - e2) + e - e3) / 6;
  double u = kp * e + ki * sum + kd * d + steadystate;
  if (const double r = (u - lastPIDValue) / sampleperiod; RateExceeded(r, rateclamp)) {
    // Example: last output 100, clamp 20, T 0.5 and a wanted 130 give a rate of 60, so the output
    // becomes 100 + 20 · 0.5 = 110.
    u = lastPIDValue + Sign(r) * rateclamp * sampleperiod;
  }
  if (u > highclamp) {
    u = highclamp;
  } else if (u < lowclamp) {
    u = lowclamp;
  } else {
    sumerror = sum;  // the integral grows only while the output is inside the clamps
  }
  lastmv = m;
  lastPIDValue = u;
  return u;
}

double TRTPID::Velocity(double currentval, double setpnt) {
  e2 = e1;
  e1 = newerror;
  setpoint = setpnt;
  const double m = (1 - mvfilter) * currentval + mvfilter * lastmv;
  const double e = setpnt - m;
  newerror = e;
  double delta = kp * e + ki * e1 + kd * e2;
  if (const double r = delta / sampleperiod; RateExceeded(r, rateclamp)) {
    delta = Sign(r) * rateclamp * sampleperiod;
  }
  if (delta > highclamp) {
    delta = highclamp;
  } else if (delta < lowclamp) {
    delta = lowclamp;
  }
  lastmv = m;
  // In velocity form the last output holds the clamped increment.
  lastPIDValue = delta;
  return delta;
}

double TRTPID::RTCalcPID(double currentval, double setpnt) {
  return PIDType == 0 ? Position(currentval, setpnt) : Velocity(currentval, setpnt);
}

}  // namespace tavora
