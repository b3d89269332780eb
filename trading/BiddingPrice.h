// The price prognosis the trading windows bid against: the first wholesale electricity
// market's price series (its ExternID), that series' prognosis series (PrognosisID), and
// the prognosis series' calculated values of the first calculation year.
#pragma once

namespace kx {

class TExtCondWeather;
class TTimeValue;

struct TBiddingPrice {
    TExtCondWeather* Prognosis = nullptr;  // the prognosis series, or null when a link is missing
    TTimeValue* Values = nullptr;          // its values of the first year, or null
};

TBiddingPrice BiddingPricePrognosis();

}  // namespace kx
