# Renders direrar.png, Corvane's window icon: a feasible region (a polygon) on a dark
# rounded square, with the optimal corner marked. Run: xvfb-run -a wish render_icon.tcl
package require Tk
set n 64
set img [image create photo -width $n -height $n]
proc inside_poly {x y pts} {
    set c 0
    set m [expr {[llength $pts] / 2}]
    for {set i 0; set j [expr {$m - 1}]} {$i < $m} {set j $i; incr i} {
        set xi [lindex $pts [expr {2*$i}]]; set yi [lindex $pts [expr {2*$i+1}]]
        set xj [lindex $pts [expr {2*$j}]]; set yj [lindex $pts [expr {2*$j+1}]]
        if {(($yi > $y) != ($yj > $y)) &&
            ($x < ($xj - $xi) * ($y - $yi) / double($yj - $yi) + $xi)} { set c [expr {!$c}] }
    }
    return $c
}
set poly {12 52 12 24 26 12 50 18 54 42 34 52}
for {set y 0} {$y < $n} {incr y} {
    set row {}
    for {set x 0} {$x < $n} {incr x} {
        # Rounded square background.
        set dx [expr {max(0, max(8 - $x, $x - 55))}]
        set dy [expr {max(0, max(8 - $y, $y - 55))}]
        if {$dx*$dx + $dy*$dy > 64} { lappend row "#ffffff"; continue }
        set colour "#2c3e50"
        if {[inside_poly [expr {$x + 0.5}] [expr {$y + 0.5}] $poly]} { set colour "#18bc9c" }
        # Objective direction: a light band through the optimum.
        if {abs(($x - 50) + ($y - 18)) < 1.2 && $x > 30} { set colour "#ecf0f1" }
        # The optimum.
        if {($x - 50)**2 + ($y - 18)**2 <= 16} { set colour "#f39c12" }
        lappend row $colour
    }
    $img put [list $row] -to 0 $y
}
$img write [file join [file dirname [info script]] direrar.png] -format png
exit
