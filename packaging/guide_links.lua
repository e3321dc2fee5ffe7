-- pandoc filter for the Windows zip: a guide's link to the other guide leads to its HTML page.
function Link(link)
  link.target = link.target:gsub("^(guide%.%a+)%.md$", "%1.html")
  return link
end
