.pragma library

// Scale denominators the increase and decrease requests step through.
var steps = [500, 1000, 2500, 4000, 8000, 12000, 25000, 45000, 90000, 180000, 350000, 700000,
             1500000, 3000000, 6000000, 12000000, 25000000, 45000000, 100000000];

// The steps with the scale in use among them, in order, when it is none of them: the list
// names the scale the chart shows.
function listed(scale) {
    var s = Math.round(scale);
    if (!(s > 0) || steps.indexOf(s) >= 0)
        return steps.slice();
    var list = steps.slice();
    var at = 0;
    while (at < list.length && list[at] < s)
        ++at;
    list.splice(at, 0, s);
    return list;
}

// The selector's extra entries.
var bestScale = 0;
var fixScale = 1;

// The first step above `scale`; `scale` itself when there is none.
function increase(scale) {
    for (var i = 0; i < steps.length; ++i)
        if (steps[i] > scale)
            return steps[i];
    return scale;
}

// The last step below `scale`, never under the first step; `scale` itself when there is none.
function decrease(scale) {
    for (var i = steps.length - 1; i >= 0; --i)
        if (steps[i] < scale)
            return steps[i];
    return scale;
}
