// A discrete PID controller for a sampled loop, in position and velocity form, with a
// first-order filter on the measured value, a limit on the output's rate of change, output
// clamps with integral anti-windup and a smoothed derivative.
#pragma once

namespace tavora {

class TRTPID {
 public:
  TRTPID() { RTResetErrorTerms(); }  // RTInitPIDStat

  void RTResetErrorTerms();
  /// ptype 0: position form, otherwise velocity form. Throws std::invalid_argument when the
  /// sample period is not positive (the coefficients divide by it).
  void RTSetPIDParameters(int ptype, double setpnt, double steadstat, double prop, double integ,
                          double deriv, double lowclmp, double highclmp, double rateclmp,
                          double sampleper, double filterconst);
  /// One sample: the output (position form) or the output's increment (velocity form).
  double RTCalcPID(double currentval, double setpnt);

  double steadystate = 0;  ///< output offset (position form); also the first last output
  double highclamp = 0;    ///< upper output limit
  double lowclamp = 0;     ///< lower output limit
  double rateclamp = 0;    ///< limit of the output's rate of change per unit time
  double mvfilter = 0;     ///< filter constant of the measured value (0: no filtering)

  // Controller state, readable for inspection.
  double olderror = 0;      ///< error of the previous sample
  double newerror = 0;      ///< error of the current sample
  double e1 = 0, e2 = 0, e3 = 0;  ///< errors one, two and three samples back
  double sumerror = 0;      ///< accumulated error (position form)
  double setpoint = 0;      ///< last set point
  double sampleperiod = 0;  ///< sample period T, s
  double kp = 0, ki = 0, kd = 0;
  double lastmv = 0;        ///< last filtered measured value
  double lastPIDValue = 0;  ///< last output
  int PIDType = 0;          ///< 0 position form, otherwise velocity form

 private:
  double Position(double currentval, double setpnt);
  double Velocity(double currentval, double setpnt);
};

}  // namespace tavora
