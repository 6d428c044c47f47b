/*
 * Returns the text of a complete two-region description in which the group changes nothing but the
 * group and cycle of the header line.
 */
#include "NavDbSamples.h"

std::string SampleNavDbDescription(int group)
{
    // The group is not checked: anything other than 0 and 2 gets cycle 1501.
    const int cycle = group == 0 ? 301 : group == 2 ? 801 : 1501;
    // The raw string continues the header line, so its leading blank is needed. Several values sit
    // on edges: length=32767 is the longest that ParseRunway keeps, and headings 237 and 230 take
    // its branch above 180. ENR:KEKEE@USA is used before region USA defines it, which works
    // because names are resolved after parsing. CYYZ is listed before CYOW but sorts after it, so
    // RWY:CYYZ/05 becomes runway number 1, not 0.
    return "header group=" + std::to_string(group) + " cycle=" + std::to_string(cycle) +
           R"( region1="NORTH AMERICA" region2="SAMPLE" expires=2030-01-28 revision=B special="TAIL BYTES!"
region CAN
vor YYZ 43.6 -79.6 freq=113.3 decl=-10.5 elev=569
vor YOW 45.3 -75.6 freq=114.6
ndb ABC 44.3 -77.1 freq=350
ndb ZZ 44.0 -78.0 freq=330
enroute ALPHA 44.5 -78.5
enroute NOVEM 44.8 -77.5
terminal RW05 43.66 -79.64
ils IYZ 43.67 -79.63 freq=109.5 course=57 gs=3 decl=-10
airport CYYZ 43.68 -79.63 elev=569 var=-10.5
airport CYOW 45.32 -75.67 elev=14883
runway CYYZ 05 43.66 -79.64 heading=57 length=11120
runway CYYZ 23 43.69 -79.60 heading=237 length=32767
runway CYOW 07 45.32 -75.68 heading=70
plainname YYZ "TORONTO"
plainname CYYZ "TORONTO PEARSON INTL"
plainname ABC "ABC BEACON"
raw kind=13 reclen=10 count=1
sbas a=1 word=0x0102 long=3 b=4 c=5 block=0102030405060708090A0B0C0D0E0F10 sub=1:11111111111111111111,3,1:22222222222222222222 closing=0xC1C2
sbas a=2 sub=0:0102030405060708090A
sid CYYZ
proc DEPT1
seg 0x10 rwy=05
leg VA crs=57 alt2=2000
seg 0x20
leg DF fix=ENR:ALPHA
seg 0x60 name=NOVEM
leg TF fix=ENR:NOVEM
proc DEPT2
seg 0x20
leg DF fix=NAV:YYZ
star CYYZ
proc ARRV1
seg 0x60 name=KEKEE
leg IF fix=ENR:KEKEE@USA
leg TF fix=ENR:ALPHA
seg 0x20
leg TF fix=NAV:YYZ alt=1:3000
approach CYYZ
appr type=0x66 facility=NAV:YYZ
seg 0x80 name=NOVEM
leg IF fix=ENR:NOVEM
leg TF fix=ENR:ALPHA
seg 0x70 rwy=05 suffix=Z
leg IF fix=ENR:ALPHA role=FACF
leg TF fix=RWY:CYYZ/05 role=EOA
seg 0x90 name=MISS
leg CA crs=57 alt2=2000
leg HM crs=237 fix=NAV:YYZ hold=1min
region USA
vor BUF 42.93 -78.65 freq=116.4
enroute KEKEE 42.0 -77.0
airport KBUF 42.94 -78.73
runway KBUF 23 42.95 -78.72 heading=230
plainname KBUF "BUFFALO NIAGARA INTL"
approach KBUF
appr type=0x66 facility=NAV:BUF
seg 0x70 rwy=23
leg IF fix=NAV:BUF role=FACF
leg TF fix=RWY:KBUF/23 role=EOA
airway J500 class=high fixes=YYZ/NAV,ALPHA,BUF,KEKEE
airway V4 class=low fixes=YOW/NAV,ALPHA
)";
}
